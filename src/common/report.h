#pragma once
#include <functional>
#include <string>

namespace rastel {

// How much a line the program says to its user weighs; a face prints it under
// its own name, and to the journal with the matching priority.
enum class Severity { Error, Warning, Notice };

// Where a room that must not print hands what it has to say. Every room
// that speaks, and every face, calls the act Say.
using Reporter = std::function<void(Severity, const std::string&)>;

}  // namespace rastel
