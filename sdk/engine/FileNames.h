#pragma once

// The names the engine gives a finished file when its own is taken, and the
// form of a name from outside that it takes. UTF-8. Any thread.

#include <string>

namespace brevix {

// How far the numbering goes before a file counts as impossible to place.
inline constexpr unsigned kLastFileNumber = 9999;

// `name` numbered as the system numbers copies: title + "(n)" + "." +
// extension ("notes(2).txt"), title + "(n)" without an extension; `name`
// itself for 0.
std::string NumberedName(const std::string& name, unsigned number);

// A name a server or a URL gives, made visible: leading dots would hide the
// file or make it one of the user's configuration files ("bashrc" for
// ".bashrc"); one of dots alone becomes "_" + name.
std::string VisibleName(const std::string& name);

}  // namespace brevix
