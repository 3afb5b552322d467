/*
 * Gives the pack tests one shared manifest and reads the generated pack's files, including
 * pictures kept as base64 text, gzip-packed or plain, inside a particle description. For such a
 * page, pictureBytes() asks embedded(), which follows the page's "of" option to its owner, then
 * decodes the owner's textureImageData and unpacks it when the bytes start as gzip does. A page
 * that is not embedded is read from its own file. A missing file or a broken gzip stream comes
 * back as an empty string, not as an error.
 */
#include "tests/assets/PackFiles.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <pugixml.hpp>
#include <sstream>

namespace packtest {

const assetgen::Manifest& manifest() {
    static const assetgen::Manifest loaded = [] {
        std::string error;
        // Runs once, so a parse failure is reported in the test that asks first; later callers get
        // the same empty manifest without a new failure.
        auto m = assetgen::loadManifest(PLUMBRIX_ASSET_MANIFEST, error);
        if (!m) ADD_FAILURE() << error;
        return m.value_or(assetgen::Manifest{});
    }();
    return loaded;
}

std::string assetPath(const std::string& relative) {
    return std::string(PLUMBRIX_ASSET_DIR) + "/" + relative;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<const assetgen::Entry*> entriesOf(assetgen::Kind kind) {
    std::vector<const assetgen::Entry*> found;
    for (const auto& e : manifest().entries)
        if (e.kind == kind) found.push_back(&e);
    return found;
}

namespace {

std::string embeddedText(const std::string& description) {
    pugi::xml_document doc;
    if (!doc.load_file(assetPath(description).c_str())) return {};
    pugi::xml_node dict = doc.child("plist").child("dict");
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        if (std::string(k.text().get()) == "textureImageData") return k.next_sibling().text().get();
    return {};
}

std::string fromBase64(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        size_t d = digits.find(c);
        if (d == std::string::npos) continue;  // padding, line breaks
        // Six bits go in per digit and a byte comes out once eight are there: after two digits
        // count is 12, the upper 8 bits leave and 4 wait for the next digit.
        bits = bits << 6 | unsigned(d);
        if ((count += 6) >= 8) out += char((bits >> (count -= 8)) & 0xff);
    }
    return out;
}

bool isGzip(const std::string& bytes) {
    return bytes.size() > 2 && uint8_t(bytes[0]) == 0x1f && uint8_t(bytes[1]) == 0x8b;
}

std::string gunzip(const std::string& packed) {
    z_stream z{};
    // 15 is the largest window; the added 16 makes zlib expect a gzip header instead of its own.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    // The room is fixed at 1 MiB: a stream that unpacks to more does not reach Z_STREAM_END and
    // gives an empty string, as a truncated one does.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    inflateEnd(&z);
    return whole ? out : std::string();
}

}  // namespace

Embedding embeddingOf(const std::string& description) {
    const std::string text = embeddedText(description);
    if (text.empty()) return Embedding::None;
    return isGzip(fromBase64(text)) ? Embedding::Gzip : Embedding::Base64;
}

bool embedded(const assetgen::Entry& picture) {
    const assetgen::Entry* owner = manifest().find(picture.option("of"));
    return picture.kind == assetgen::Kind::Page && owner &&
           owner->kind == assetgen::Kind::Particle && embeddingOf(owner->path) != Embedding::None;
}

std::string pictureBytes(const assetgen::Entry& picture) {
    if (!embedded(picture)) return readFile(assetPath(picture.path));
    const std::string bytes = fromBase64(embeddedText(picture.option("of")));
    return isGzip(bytes) ? gunzip(bytes) : bytes;
}

}  // namespace packtest
