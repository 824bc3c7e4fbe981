#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace rk::catalogo {

// Appends every regular file below the folder, depth first, in the order the system lists
// each folder. Names starting with "." are skipped (files and folders alike), and no
// symbolic link is followed, so the walk cannot loop. Folders and entries that cannot be
// read contribute nothing.
void carpeta_recorrer(const std::filesystem::path& carpeta, std::vector<std::filesystem::path>& lista);
// The same with the paths as plain text (no path object per file: a large library has many).
// With more than one thread the folders are listed side by side; the list is the same.
void carpeta_recorrer(const std::filesystem::path& carpeta, std::vector<std::string>& lista, std::size_t hilos = 1);

}  // namespace rk::catalogo
