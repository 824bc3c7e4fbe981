#pragma once
#include <string>
#include <string_view>
#include <vector>

// Text rules of the media server's request reader: the request is read as UTF-8 and split
// at Unicode white space, but everything it compares is ASCII.
namespace rk::stream {

// Words of a valid UTF-8 text separated by runs of Unicode white space.
std::vector<std::string_view> palabras(std::string_view texto);

}  // namespace rk::stream
