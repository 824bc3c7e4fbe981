#pragma once
// Another local user, for tests that run as root: what another user's process can and cannot
// do to this user's folders, channels and files.
#include <sys/types.h>

#include <functional>

namespace rk::pruebas {

// nobody, with no groups of its own.
inline constexpr uid_t kOtroUsuario = 65534;

// Whether this process can become another user (it runs as root).
bool puede_ser_otro_usuario();

// Runs `fn` in a child process as kOtroUsuario and waits for it: the child's exit status, fn's
// value; 100 when the child could not change its user, 128 + the signal when it died of one.
int como_otro_usuario(const std::function<int()>& fn);

// A process of kOtroUsuario that runs `preparar` and then waits to be killed; it is once
// `preparar` answered true. Killed and reaped with the object.
class ProcesoAjeno {
 public:
  explicit ProcesoAjeno(const std::function<bool()>& preparar);
  ~ProcesoAjeno();
  ProcesoAjeno(const ProcesoAjeno&) = delete;
  ProcesoAjeno& operator=(const ProcesoAjeno&) = delete;
  // `preparar` answered true within a few seconds.
  bool listo() const { return listo_; }

 private:
  pid_t pid_ = -1;
  bool listo_ = false;
};

}  // namespace rk::pruebas
