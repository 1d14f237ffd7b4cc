/*
 * Reads a named reply in binary mode into a string, and throws when the file cannot be opened
 * instead of returning empty text.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace lumora::test {

// A reply stored under tests/xml/fixtures/.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(LUMORA_XML_FIXTURES) + "/" + name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace lumora::test
