#pragma once
#include <memory>
#include <string>
#include <vector>

// The folders whose files the process's media server may send: the configured music folders
// (they change whenever the settings are saved) and the program's own folders (the cache and
// the folders of imported images), fixed at start-up. Anything else answers 404.
namespace rk::stream {

void carpetas_musica_fijar(std::vector<std::string> carpetas);
void carpetas_programa_fijar(std::vector<std::string> carpetas);

// Both lists together, as they are now; cheap to call for every request.
std::shared_ptr<const std::vector<std::string>> carpetas_servidas();

}  // namespace rk::stream
