#pragma once
#include <string>

namespace rk::shell {

// Scripts put into the top frame of every page before its own code runs: the window's
// label and bridge key, the link rule of the opener and the dialog replacements of
// alert and confirm.
std::string script_inicio_pagina(const std::string& etiqueta, const std::string& clave);

}  // namespace rk::shell
