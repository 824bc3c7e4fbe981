/*
 * Forks children that drop from root to another user, either to run one function and report its
 * exit status or to stay alive until killed. The long-lived kind signals through a pipe that it is
 * ready.
 */
#include "support/otro_usuario.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace rk::pruebas {
namespace {

// The user id goes last: once it is dropped, the process may no longer change its groups.
bool volverse_otro() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kOtroUsuario, kOtroUsuario, kOtroUsuario) == 0 &&
         ::setresuid(kOtroUsuario, kOtroUsuario, kOtroUsuario) == 0;
}

int estado_de(int estado) {
  if (WIFEXITED(estado)) return WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
  return -1;
}

}  // namespace

bool puede_ser_otro_usuario() { return ::geteuid() == 0; }

int como_otro_usuario(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // _exit leaves the child without running the exit handlers and buffer flushes inherited from
    // the test process.
    if (!volverse_otro()) ::_exit(100);
    ::_exit(fn());
  }
  if (pid < 0) return -1;
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0) {
  }
  return estado_de(estado);
}

ProcesoAjeno::ProcesoAjeno(const std::function<bool()>& preparar) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(tubo[0]);
    if (!volverse_otro() || !preparar()) ::_exit(1);
    if (::write(tubo[1], "L", 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(tubo[1]);
  if (pid_ > 0) {
    pollfd p{tubo[0], POLLIN, 0};
    char c = 0;
    // With the parent's write end closed, a child that dies early ends the pipe: poll returns at
    // once, read gives 0 and listo_ stays false, with no 10 s wait.
    listo_ = ::poll(&p, 1, 10000) == 1 && ::read(tubo[0], &c, 1) == 1 && c == 'L';
  }
  ::close(tubo[0]);
}

ProcesoAjeno::~ProcesoAjeno() {
  // Without a child pid_ is -1, and kill(-1) would signal every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace rk::pruebas
