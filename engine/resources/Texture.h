#pragma once
// Decoded images and the texture cache. Paths are asset-relative (engine/base/Files.h).
// Pack pictures are PNG only, told by their signature, and decoded under limits: a picture
// whose header claims more than kMaxPictureSide either way is refused before any pixel is
// allocated. A missing or broken file is reported once (files::reportMissing) and gives a
// visible placeholder texture (magenta and black checks, 64 x 64), never nullptr.
//
// Memory and time. A phone has little memory to spare and a frame has 16.7 ms, so:
// - add() reads the file and checks it whole on the spot (signature, every chunk and its CRC
//   up to IEND, the header's claims, the first row of pixels): the size is known at once and
//   every report a pack can cause comes then. The pixels are decoded on a small pool of
//   worker threads (setDecodeThreads), so a new screen's pictures decode side by side while
//   the frame goes on; the first pixels() of a picture waits for that one alone (and the
//   main thread decodes queued pictures itself while it waits). A frame that draws a screen
//   made in that same frame would still wait for its largest picture, so the chain names the
//   coming screen's pictures while the current one plays (decodeAhead): the director reads
//   one a frame and has the renderer upload each once decoded, and the new screen finds them
//   ready.
// - The cache lets go of a picture nothing else holds at dropUnused(), which the director
//   calls after every scene switch (the new scene running, the old one released): a screen's
//   pictures live while it does, and a revisit decodes them again. Anything holding a texture
//   keeps it: the patient figure, which outlives scenes, frame sheets and fonts in their
//   caches. The placeholder, the remembered refusals and generated textures stay. Freed
//   pixels go back to the system on a worker (on glibc: big blocks get mappings of their
//   own, and the heaps are trimmed after a drop; see TextureCache()).
// - A renderer that holds a picture's pixels itself calls releasePixels() after uploading:
//   the CPU copy goes, and pixels() makes it again on demand (see pixels() for the cost).
//
// The renderer's part (SdlRenderer):
// - upload: pixels(), copy them to the device, then releasePixels(). pixels() may wait for a
//   decode; after releasePixels() the reference it returned is gone.
// - draws need nothing more from the texture while `version` is the one uploaded.
// - a lost device (SDL_RENDER_DEVICE_RESET, SDL_RENDER_TARGETS_RESET, Android's context loss):
//   upload again from pixels(), which decodes each released picture again from the pack
//   file, on the main thread (a few milliseconds for a screen-sized picture), then release.
// - the drop observer frees an upload when the cache lets its texture go.
//
// Threads: every call here is made on the main thread (the game's own). Workers only turn
// bytes into pixels (and free memory); results are taken on the main thread, so a run plays
// the same however fast the workers are. A picture whose pixels turn out broken only when
// decoded (a deflate stream damaged past its first row under true CRCs: a broken encoder, not
// a cut copy) is reported when its pixels are first asked for, and shows the checks at its
// own size from then on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

/// Widest and tallest picture decoded, in pixels (a 640 x 960 screen's art at twice its size
/// fits many times over).
inline constexpr int kMaxPictureSide = 4096;
/// Picture files (and embedded pictures) larger than this are refused unread.
inline constexpr std::size_t kMaxPictureBytes = std::size_t(64) << 20;
/// Worker threads that decode pack pictures, at most (fewer on a machine with fewer cores:
/// one core is left to the game).
inline constexpr int kMaxDecodeThreads = 3;

struct PendingDecode;

class Texture : public Ref {
public:
    /// RGBA, 8 bits a channel, rows top to bottom. These pixels are the only copy:
    /// releasePixels() keeps them.
    static Texture* createFromPixels(int width, int height, std::vector<uint32_t> rgba,
                                     std::string name);
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return Size(float(width_), float(height_)); }
    const std::string& name() const { return name_; }
    /// The placeholder, a refused file's stand-in, or a picture whose pixels failed to decode.
    /// Known at add() for everything add() checks; it does not wait for a decode.
    bool isPlaceholder() const { return placeholder_; }
    /// Pixels as R, G, B, A bytes per pixel (see packPixel), rows top to bottom. Main thread.
    /// Waits for this picture's decode if a worker is at it, decodes it here if none has
    /// begun, and makes released pixels again (from the pack file, the bytes the texture was
    /// made from, or its generator): a full decode, a few milliseconds for a screen-sized
    /// picture. The reference holds until the next releasePixels().
    const std::vector<uint32_t>& pixels() const;
    /// True when pixels() returns at once: decoded and not released.
    bool hasPixels() const;
    /// True when pixels() would not wait for a decode: hasPixels(), or a worker has finished
    /// it (its result is taken in now). Never waits.
    bool ready() const;
    /// True while a worker decodes this picture (pixels() would wait for it).
    bool decoding() const;
    /// Frees the CPU copy of the pixels, for a renderer that holds them itself (call it after
    /// uploading, on the main thread). A decode still pending is dropped. Pixels made by
    /// createFromPixels have nothing to be made again from and are kept.
    void releasePixels();
    /// One pixel as the R, G, B, A bytes of `pixels()` hold it.
    static uint32_t packPixel(Color4B c);
    /// The pixel at column x, row y (row 0 at the top); transparent black outside. Goes
    /// through pixels(), so it may decode.
    Color4B pixelAt(int x, int y) const;

    /// A renderer keeps its own handle (an uploaded texture) here; it frees it itself.
    void* rendererHandle = nullptr;
    /// Bumped whenever the pixels change, so a renderer re-uploads.
    unsigned version = 0;

protected:
    Texture() = default;
    ~Texture() override;

private:
    friend class TextureCache;
    // Where released pixels are made again from.
    enum class Origin : unsigned char { Given, PackFile, Bytes, Generated, Checks };
    void settle() const;
    void remake() const;
    void adopt(std::vector<uint32_t> pixels, const std::string& why) const;
    int width_ = 0, height_ = 0;
    std::string name_;
    mutable Origin origin_ = Origin::Given;
    bool generated_ = false;  ///< made by addGenerated: the cache keeps it
    mutable bool placeholder_ = false;
    mutable bool released_ = false;
    mutable std::vector<uint32_t> pixels_;
    mutable std::shared_ptr<PendingDecode> pending_;
    std::shared_ptr<const std::string> bytes_;  ///< Origin::Bytes
    std::function<Texture*()> generator_;       ///< Origin::Generated
};

class TextureCache {
public:
    static TextureCache& get();
    /// Loads (once while held) and returns the texture for an asset-relative PNG path, its
    /// size known at once and its pixels decoding on a worker. Anything but a PNG (whatever
    /// its name) is refused.
    Texture* add(const std::string& file);
    /// Decodes a picture held in memory (an embedded particle picture: PNG, or TIFF as some
    /// particle tools embed) once and caches it under `key`; `bytes` that do not decode are
    /// reported under `key` and give the placeholder. Decoded at once (they are small); the
    /// texture keeps a copy of the bytes to make released pixels again.
    Texture* addFromBytes(const std::string& key, std::string_view bytes);
    /// The shared placeholder (magenta/black checks).
    Texture* placeholder();
    bool contains(const std::string& file) const;
    /// Textures the cache holds (the placeholder included): a soak's leak count leaves them out.
    std::size_t size() const { return textures_.size() + (placeholder_ ? 1 : 0); }
    void clear();
    /// Lets go of every texture that nothing but the cache holds (reference count 1), except
    /// the placeholder, remembered refusals and generated textures; returns how many went.
    /// Their uploads are freed through the drop observer, a pending decode is dropped, and
    /// the freed memory is handed back to the system. The director calls it after each scene
    /// switch.
    std::size_t dropUnused();
    /// A texture the engine draws itself (the particle dot), made once by `make` and cached
    /// under `key` until clear(); `make` is kept to make released pixels again.
    Texture* addGenerated(const std::string& key, const std::function<Texture*()>& make);
    /// Called before a texture that has a renderer handle is dropped: by clear() and
    /// dropUnused() for cached ones, and when any such texture dies. The observer frees the
    /// handle and sets rendererHandle to nullptr (a texture still held elsewhere is then
    /// uploaded again).
    void setDropObserver(std::function<void(Texture*)> observer);
    /// Worker threads decoding pack pictures; 0 decodes each in add() itself, as a tool that
    /// wants every verdict at once does (the asset checker, a benchmark's baseline). Default:
    /// one less than the cores, at least 1 and at most kMaxDecodeThreads. Pictures already
    /// queued still decode.
    void setDecodeThreads(int threads);
    int decodeThreads() const { return threads_; }

    /// Decoding ahead: `files`, the pictures a screen still to come will load, decode (and
    /// upload, see stepAhead) while the current screen plays, so its first frame waits for
    /// none. They take the place of any queued before. stepAhead add()s them, one a frame,
    /// and each is held until letGoAhead(key): the coming screen, once made, holds what it
    /// uses, and the rest goes at the next dropUnused().
    void decodeAhead(int key, std::vector<std::string> files);
    /// Lets go of the pictures decodeAhead queued under `key`, if those are the ones queued.
    void letGoAhead(int key);
    /// The director calls it once a frame while it draws, so a run without a renderer
    /// decodes nothing ahead: add()s the next queued picture (add() reads and checks the file
    /// on the main thread), and returns a held one whose decode has finished, each once, for
    /// the renderer to upload now; nullptr when there is none.
    const Texture* stepAhead();
    /// The pictures queued ahead, added or not.
    std::size_t aheadCount() const { return ahead_.size(); }
    ~TextureCache();

private:
    friend class Texture;
    class Decoder;
    TextureCache();
    void dropped(Texture* texture);
    Texture* refused(const std::string& key, const std::string& why);
    Texture* keep(const std::string& file, int width, int height, std::vector<uint32_t> pixels);
    Texture* deferred(const std::string& file, int width, int height, std::string png);
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    RefPtr<Texture> placeholder_;
    std::function<void(Texture*)> dropObserver_;
    int threads_ = 0;
    std::unique_ptr<Decoder> decoder_;  ///< started on the first deferred decode
    /// Pack pictures whose first row decoded, by a print of their chunks then: the same
    /// chunks met again (a revisit) need not decode it again.
    std::unordered_map<std::string, uint64_t> firstRowsDecoded_;
    struct Ahead {
        std::string file;
        RefPtr<Texture> texture;  ///< once added
        bool offered = false;     ///< handed to the renderer
    };
    std::vector<Ahead> ahead_;
    std::size_t aheadAdded_ = 0;
    int aheadKey_ = 0;
};

}  // namespace eng
