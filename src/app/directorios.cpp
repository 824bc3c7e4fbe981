#include "app/directorios.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "comun/descriptor.h"

namespace rk::app {
namespace {

std::optional<std::string> variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  if (!v) return std::nullopt;
  return std::string(v);
}

// A user's entry in the password database, its texts kept in `bufer`; none when it has none.
const struct passwd* entrada_passwd(uid_t uid, struct passwd& pw, std::vector<char>& bufer) {
  long sugerido = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  bufer.assign(sugerido > 0 ? static_cast<std::size_t>(sugerido) : 16384, '\0');
  struct passwd* resultado = nullptr;
  if (::getpwuid_r(uid, &pw, bufer.data(), bufer.size(), &resultado) != 0) return nullptr;
  return resultado;
}

std::optional<std::string> home_de_passwd() {
  std::vector<char> bufer;
  struct passwd pw{};
  if (!entrada_passwd(::getuid(), pw, bufer) || !pw.pw_dir) return std::nullopt;
  std::string dir = pw.pw_dir;
  if (dir.empty()) return std::nullopt;
  return dir;
}

// A base from an XDG variable counts only when absolute; otherwise home joined with the fallback.
std::optional<std::filesystem::path> base(const std::optional<std::string>& xdg, const std::optional<std::string>& home,
                                          const char* relativa) {
  if (xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute()) return std::filesystem::path(*xdg);
  if (home && !home->empty()) return std::filesystem::path(*home) / relativa;
  return std::nullopt;
}

// Accepts the folder only when it is a real folder (not a link) owned by this user; one that
// is open to others is closed first. Nobody else can make a folder owned by us.
bool carpeta_privada_nuestra(const std::filesystem::path& ruta) {
  const comun::Descriptor d(::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!d) return false;
  struct stat st{};
  bool ok = ::fstat(d.fd(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(d.fd(), 0700) == 0;
  return ok;
}

}  // namespace

std::string usuario_nombre(uid_t uid) {
  std::vector<char> bufer;
  struct passwd pw{};
  if (entrada_passwd(uid, pw, bufer) && pw.pw_name && *pw.pw_name) return pw.pw_name;
  return std::to_string(uid);
}

EntornoDirectorios EntornoDirectorios::del_proceso() {
  EntornoDirectorios e;
  e.home = variable("HOME");
  if (!e.home || e.home->empty()) e.home = home_de_passwd();
  e.xdg_config = variable("XDG_CONFIG_HOME");
  e.xdg_cache = variable("XDG_CACHE_HOME");
  e.tmpdir = variable("TMPDIR");
  return e;
}

std::filesystem::path cache_temporal_privada(const std::filesystem::path& temporal) {
  std::filesystem::path propia = temporal / (std::string(kIdentificadorApp) + "-" + std::to_string(::getuid()));
  if (::mkdir(propia.c_str(), 0700) == 0 || errno == EEXIST) {
    if (carpeta_privada_nuestra(propia)) return propia;
  }
  // Someone else's folder (or a link, or one open to others) sits on our name.
  std::string plantilla = (temporal / (std::string(kIdentificadorApp) + "-XXXXXX")).string();
  if (::mkdtemp(plantilla.data())) return plantilla;
  return propia;
}

std::optional<std::filesystem::path> carpeta_cache_resolver(const EntornoDirectorios& e) {
  auto cache = base(e.xdg_cache, e.home, ".cache");
  if (!cache) return std::nullopt;
  return *cache / kIdentificadorApp;
}

std::filesystem::path carpeta_config_resolver(const EntornoDirectorios& e) {
  auto config = base(e.xdg_config, e.home, ".config");
  return config ? *config / kIdentificadorApp : std::filesystem::path(".");
}

Directorios directorios_resolver(const EntornoDirectorios& e) {
  Directorios d;
  d.config = carpeta_config_resolver(e);
  if (auto cache = carpeta_cache_resolver(e)) {
    d.cache = *cache;
  } else {
    std::filesystem::path temporal = e.tmpdir && !e.tmpdir->empty() ? *e.tmpdir : "/tmp";
    d.cache = cache_temporal_privada(temporal);
  }
  return d;
}

}  // namespace rk::app
