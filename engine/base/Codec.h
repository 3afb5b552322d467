#pragma once
// Unpacking data that asset files carry as text: base64, and gzip or zlib streams. Both work
// on bytes already in memory and never size a buffer from a number the data claims.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng::codec {

/// Standard base64 (A-Z a-z 0-9 + /, '=' padding, which may be left off); ASCII white space
/// anywhere is skipped, as tools wrap long lines. nullopt with `why` set on any other byte,
/// on padding inside the text or on a length no encoder writes.
std::optional<std::string> fromBase64(std::string_view text, std::string& why);

/// True when `bytes` open with a gzip or zlib header.
bool isCompressed(std::string_view bytes);

/// Inflates one gzip or zlib stream (told apart by its header). nullopt with `why` set when
/// the output would pass `limit` bytes, the stream is cut short or it is corrupt. Bytes after
/// the end of the stream are ignored.
std::optional<std::string> inflate(std::string_view stream, std::size_t limit, std::string& why);

}  // namespace eng::codec
