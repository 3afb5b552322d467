#pragma once
// Reading XML property lists (frame sheets, particle descriptions). Private to resources.
//
// A plist <dict> is a run of sibling elements: <key>name</key> followed by its value element.
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng::plist {

/// Parses `xml` and returns the top-level dict, or an empty node with `why` set.
pugi::xml_node rootDict(pugi::xml_document& doc, const std::string& xml, std::string& why);

/// The key/value pairs of a dict in file order; a key with no value element after it comes
/// with an empty node.
std::vector<std::pair<std::string, pugi::xml_node>> entries(pugi::xml_node dict);

/// The value element of `key`, or an empty node.
pugi::xml_node value(pugi::xml_node dict, std::string_view key);

/// <real>/<integer> as a number (whole text must be one finite number).
std::optional<double> number(pugi::xml_node v);
/// <true/>/<false/>.
std::optional<bool> boolean(pugi::xml_node v);
/// <string> text (empty <string/> gives "").
std::optional<std::string> string(pugi::xml_node v);
/// An <array> of <string>s, in file order.
std::optional<std::vector<std::string>> strings(pugi::xml_node v);

/// "{x,y}" (spaces allowed).
std::optional<Vec2> parsePoint(std::string_view text);
/// "{w,h}" (spaces allowed).
std::optional<Size> parseSize(std::string_view text);
/// "{{x,y},{w,h}}" (spaces allowed).
std::optional<Rect> parseRect(std::string_view text);

/// The folder part of an asset-relative path, with its trailing '/', or "".
std::string folderOf(std::string_view file);

}  // namespace eng::plist
