#include "engine/resources/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spng.h>
#include <zlib.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace eng {
namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCheck = 8;  // pixels per check square
constexpr Color4B kPlaceholderLight{255, 0, 255, 255};
constexpr Color4B kPlaceholderDark{0, 0, 0, 255};
constexpr const char* kPlaceholderName = "<placeholder>";
// Ends every report of a picture that could not be used.
constexpr std::string_view kStandIn = "; drawn as the placeholder, play goes on";

constexpr std::size_t kMaxDecodedBytes = std::size_t(kMaxPictureSide) * kMaxPictureSide * 4;
// One IDAT chunk may hold the whole picture (some encoders write a single one).
constexpr std::size_t kMaxChunkBytes = kMaxPictureBytes;
// Side chunks never reach the decoder (see essentialChunks); this bounds what it may keep.
constexpr std::size_t kMaxChunkCache = std::size_t(1) << 20;
// Deflate never turns one byte into more than 1032: a header claiming more pixel bytes than
// the file could inflate to is refused before the pixels are allocated.
constexpr std::size_t kMaxInflateRatio = 1032;
constexpr std::size_t kInflateSlack = 1024;
// Blocks this big or bigger (a 180 x 180 picture) get a mapping of their own (see TextureCache()).
constexpr int kOwnMappingBytes = 128 << 10;
constexpr int kHeaps = 2;

constexpr std::string_view kCutShort = "the PNG is cut short (an interrupted copy or download?)";
constexpr std::string_view kBadChecksum = "a PNG chunk fails its checksum (the file is damaged)";

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::array<std::string_view, 2> kTiffSignatures = {std::string_view{"II*\0", 4},
                                                             std::string_view{"MM\0*", 4}};

// What a file that is no PNG starts like, so a packager sees what was dropped in.
struct Look {
    std::string_view magic;
    const char* name;
};
constexpr std::array<Look, 9> kOtherFormats = {{
    {"gimp xcf", "a GIMP XCF file"},
    {"GIF8", "a GIF"},
    {"\xff\xd8\xff", "a JPEG"},
    {"BM", "a BMP"},
    {"RIFF", "a RIFF file (WebP or WAV)"},
    {"<svg", "an SVG"},
    {"<?xml", "an XML file (perhaps SVG)"},
    {{"II*\0", 4}, "a TIFF"},
    {{"MM\0*", 4}, "a TIFF"},
}};

// The cache while it exists; textures that die after it (static teardown) skip the observer.
TextureCache* liveCache = nullptr;

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
using SpngPtr = std::unique_ptr<spng_ctx, void (*)(spng_ctx*)>;

// A decoded picture, or why there is none.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::string why;
};

Decoded failed(std::string why) {
    Decoded d;
    d.why = std::move(why);
    return d;
}

// The placeholder's checks, at any size (a picture that fails once its size is known).
std::vector<uint32_t> checks(int width, int height) {
    std::vector<uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool light = ((x / kPlaceholderCheck) + (y / kPlaceholderCheck)) % 2 == 0;
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                Texture::packPixel(light ? kPlaceholderLight : kPlaceholderDark);
        }
    }
    return pixels;
}

bool startsWith(std::string_view bytes, std::string_view magic) {
    return bytes.substr(0, magic.size()) == magic;
}

std::string notA(std::string_view wanted, std::string_view bytes) {
    std::string no = "not " + std::string(wanted);
    if (bytes.empty()) return "an empty file, " + no;
    for (const Look& look : kOtherFormats) {
        if (startsWith(bytes, look.magic)) return no + " (it starts like " + look.name + ")";
    }
    return no;
}

uint32_t bigEndian32(std::string_view b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

std::string claimed(uint64_t width, uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string tooBig(uint64_t width, uint64_t height) {
    const std::string side = std::to_string(kMaxPictureSide);
    return "claims " + claimed(width, height) + ", more than the " + side + " x " + side +
           " allowed";
}

// Why the header's claim cannot be believed, or "" when it can: read from the IHDR chunk
// itself, so the reason names the size claimed.
std::string headerRefusal(std::string_view png) {
    constexpr std::size_t kIhdrEnd = 8 + 8 + 13;  // signature, length and type, data
    if (png.size() < kIhdrEnd || png.substr(12, 4) != "IHDR") return {};  // spng tells
    const uint32_t width = bigEndian32(png, 16), height = bigEndian32(png, 20);
    if (width > uint32_t(kMaxPictureSide) || height > uint32_t(kMaxPictureSide))
        return tooBig(width, height);
    // At least this many bytes of pixel data must come out of the compressed stream.
    constexpr std::array<int, 7> kChannels = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    const uint8_t depth = uint8_t(png[24]), type = uint8_t(png[25]);
    const int channels = type < kChannels.size() ? kChannels[type] : 0;
    const uint64_t pixelBytes = (uint64_t(width) * height * channels * depth + 7) / 8;
    if (pixelBytes > uint64_t(png.size()) * kMaxInflateRatio + kInflateSlack)
        return "claims " + claimed(width, height) + ", more than its " +
               std::to_string(png.size()) + " bytes of picture data can hold (cut short or forged)";
    return {};
}

// The chunks the decoder needs (the critical ones and tRNS), once every chunk up to IEND is
// found whole and true to its checksum; "" with `why` otherwise. Text, colour profiles and
// other side chunks are left out: nothing shows them, and a small one can inflate to far more
// than the picture. `print` gets the kept chunks' lengths and CRCs mixed into one number.
std::string essentialChunks(std::string_view file, std::string& why, uint64_t* print = nullptr) {
    constexpr uint64_t kMix = 0x100000001b3;  // FNV's prime
    uint64_t mixed = 0;
    std::string kept(kPngSignature);
    std::size_t at = kPngSignature.size();
    for (;;) {
        constexpr std::size_t kFrame = 12;  // length, type, CRC
        const std::size_t left = file.size() - at;
        const uint32_t length = left < kFrame ? 0 : bigEndian32(file, at);
        if (left < kFrame || left - kFrame < length) {
            why = kCutShort;
            return {};
        }
        const std::string_view whole = file.substr(at, kFrame + length);
        const auto* typeAndData = reinterpret_cast<const Bytef*>(whole.data() + 4);
        if (crc32(0, typeAndData, uInt(4 + length)) != bigEndian32(whole, 8 + length)) {
            why = kBadChecksum;
            return {};
        }
        const std::string_view type = whole.substr(4, 4);
        const bool critical = (uint8_t(type[0]) & 0x20) == 0;  // upper-case first letter
        if (critical || type == "tRNS") {
            kept += whole;
            mixed = (mixed ^ (uint64_t(bigEndian32(whole, 8 + length)) << 32 | length)) * kMix;
        }
        if (type == "IEND") {
            if (print) *print = mixed;
            return kept;
        }
        at += whole.size();
    }
}

std::string spngError(int error) {
    switch (error) {
        case SPNG_IO_EOF:
        case SPNG_EOF:
        case SPNG_EIDAT_TOO_SHORT:
            return std::string(kCutShort);
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            return "the PNG is larger than " + std::to_string(kMaxPictureSide) + " x " +
                   std::to_string(kMaxPictureSide) + " pixels";
        case SPNG_ECHUNK_LIMITS:
            return "a PNG chunk is larger than allowed";
        default:
            return std::string("broken PNG: ") + spng_strerror(error);
    }
}

SpngPtr limitedDecoder(std::string_view png) {
    SpngPtr ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) return ctx;
    spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide);
    spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkCache);
    // essentialChunks checked every CRC of these very bytes: a second pass would cost a tenth
    // of the decoding time.
    spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_png_buffer(ctx.get(), png.data(), png.size());
    return ctx;
}

// A PNG checked whole, ready for decodeChecked: its decoder's chunks and its size; or why it
// cannot be used.
struct Checked {
    std::string png;
    int width = 0, height = 0;
    std::string why;
    uint64_t print = 0;  ///< what its chunks are (see essentialChunks)
};

Checked refusedPng(std::string why) {
    Checked c;
    c.why = std::move(why);
    return c;
}

// The first row decoded, so pixel data that is no deflate stream (or filters no row) is found
// with the rest: a row is a few kilobytes where the picture is megabytes.
int decodeFirstRow(spng_ctx* ctx, std::size_t rowBytes) {
    int error = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (error) return error;
    std::vector<uint8_t> row(rowBytes);
    error = spng_decode_row(ctx, row.data(), row.size());
    return error == SPNG_EOI ? 0 : error;  // a picture of one row ends with it
}

// Every chunk whole and true to its CRC up to IEND, the header's claims believable, the first
// row decoding: what add() checks before it hands the rest to a worker. Chunks whose first row
// decoded before (`decodedBefore`, their print then) need not decode it again.
Checked checkPng(std::string_view file, std::optional<uint64_t> decodedBefore = std::nullopt) {
    Checked c;
    c.png = essentialChunks(file, c.why, &c.print);
    if (c.png.empty()) return refusedPng(c.why);
    if (std::string lie = headerRefusal(c.png); !lie.empty()) return refusedPng(std::move(lie));
    SpngPtr ctx = limitedDecoder(c.png);
    if (!ctx) return refusedPng("out of memory");
    spng_ihdr header{};
    std::size_t size = 0;
    int error = spng_get_ihdr(ctx.get(), &header);
    if (!error) error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if (error) return refusedPng(spngError(error));
    if (size > kMaxDecodedBytes || size != std::size_t(header.width) * header.height * 4)
        return refusedPng(tooBig(header.width, header.height));
    const bool known = decodedBefore && *decodedBefore == c.print;
    if (int bad = known ? 0 : decodeFirstRow(ctx.get(), std::size_t(header.width) * 4))
        return refusedPng(spngError(bad));
    c.width = int(header.width);
    c.height = int(header.height);
    return c;
}

// A checked PNG to 8-bit RGBA the way the pictures were always decoded: palette, grey and
// 16-bit samples expanded (16-bit by their high byte), tRNS made alpha, gamma and colour
// profiles ignored. Touches nothing but its arguments: workers run it.
Decoded decodeChecked(std::string_view png, int width, int height) {
    SpngPtr ctx = limitedDecoder(png);
    if (!ctx) return failed("out of memory");
    Decoded d;
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    d.pixels.resize(size / 4);
    int error =
        spng_decode_image(ctx.get(), d.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (error) return failed(spngError(error));
    d.width = width;
    d.height = height;
    return d;
}

Decoded decodePng(std::string_view file) {
    Checked c = checkPng(file);
    if (!c.why.empty()) return failed(std::move(c.why));
    return decodeChecked(c.png, c.width, c.height);
}

// A surface's pixels as RGBA bytes, rows top to bottom.
Decoded fromSurface(SDL_Surface* loaded) {
    // Pictures with alpha mostly decode as RGBA already: no second copy for those.
    SurfacePtr converted(nullptr, SDL_FreeSurface);
    SDL_Surface* rgba = loaded;
    if (rgba->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
        rgba = converted.get();
    }
    if (!rgba) return failed(SDL_GetError());
    Decoded d;
    d.width = rgba->w;
    d.height = rgba->h;
    d.pixels.resize(std::size_t(d.width) * std::size_t(d.height));
    const auto* rows = static_cast<const uint8_t*>(rgba->pixels);
    const std::size_t rowBytes = std::size_t(d.width) * 4;
    for (int y = 0; y < d.height; ++y)
        std::memcpy(&d.pixels[std::size_t(y) * std::size_t(d.width)],
                    rows + std::size_t(y) * std::size_t(rgba->pitch), rowBytes);
    return d;
}

uint32_t tiffNumber(std::string_view b, std::size_t at, std::size_t bytes, bool little) {
    uint32_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t k = little ? bytes - 1 - i : i;
        n = n << 8 | uint8_t(b[at + k]);
    }
    return n;
}

// Width and height from a TIFF's first directory (the one that is decoded); false when the
// directory is not inside the bytes or names neither.
bool tiffClaim(std::string_view tiff, uint32_t& width, uint32_t& height) {
    constexpr uint32_t kWidthTag = 256, kHeightTag = 257, kShort = 3, kLong = 4;
    constexpr std::size_t kEntryBytes = 12;
    const bool little = tiff[0] == 'I';
    const std::size_t dir = tiffNumber(tiff, 4, 4, little);
    if (dir + 2 > tiff.size()) return false;
    const std::size_t count = tiffNumber(tiff, dir, 2, little);
    width = height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = dir + 2 + i * kEntryBytes;
        if (at + kEntryBytes > tiff.size()) return false;
        const uint32_t tag = tiffNumber(tiff, at, 2, little),
                       type = tiffNumber(tiff, at + 2, 2, little);
        const uint32_t value = type == kShort  ? tiffNumber(tiff, at + 8, 2, little)
                               : type == kLong ? tiffNumber(tiff, at + 8, 4, little)
                                               : 0;
        if (tag == kWidthTag) width = value;
        if (tag == kHeightTag) height = value;
    }
    return width > 0 && height > 0;
}

// An embedded TIFF through SDL_image's TIFF reader alone, its size checked before and after.
Decoded decodeTiff(std::string_view tiff) {
    uint32_t width = 0, height = 0;
    if (!tiffClaim(tiff, width, height)) return failed("broken TIFF: no width and height found");
    if (width > uint32_t(kMaxPictureSide) || height > uint32_t(kMaxPictureSide))
        return failed(tooBig(width, height));
    std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(
        SDL_RWFromConstMem(tiff.data(), int(tiff.size())), &SDL_RWclose);
    SurfacePtr loaded(rw ? IMG_LoadTIF_RW(rw.get()) : nullptr, SDL_FreeSurface);
    if (!loaded) return failed(std::string("broken TIFF: ") + IMG_GetError());
    if (loaded->w <= 0 || loaded->h <= 0) return failed("the TIFF has no pixels");
    if (loaded->w > kMaxPictureSide || loaded->h > kMaxPictureSide)
        return failed(tooBig(uint64_t(loaded->w), uint64_t(loaded->h)));
    return fromSurface(loaded.get());
}

// PNG by its signature, whatever the file is called; TIFF too where `tiffToo`.
Decoded decodePicture(std::string_view bytes, bool tiffToo) {
    if (startsWith(bytes, kPngSignature)) return decodePng(bytes);
    const bool tiff =
        startsWith(bytes, kTiffSignatures[0]) || startsWith(bytes, kTiffSignatures[1]);
    if (tiffToo && tiff) return decodeTiff(bytes);
    return failed(notA(tiffToo ? "a PNG or TIFF" : "a PNG", bytes));
}

// A pack file checked as a PNG (it is read here, on the main thread), or why it cannot be used.
Checked checkPackPicture(const std::string& file,
                         std::optional<uint64_t> decodedBefore = std::nullopt) {
    std::string why;
    std::optional<std::string> bytes = files::readAsset(file, why, kMaxPictureBytes);
    if (!bytes) return refusedPng(std::move(why));
    if (!startsWith(*bytes, kPngSignature)) return refusedPng(notA("a PNG", *bytes));
    return checkPng(*bytes, decodedBefore);
}

Decoded decodePackPicture(const std::string& file) {
    Checked c = checkPackPicture(file);
    if (!c.why.empty()) return failed(std::move(c.why));
    return decodeChecked(c.png, c.width, c.height);
}

std::string tooLarge(std::size_t bytes) {
    return std::to_string(bytes) + " bytes, more than the " + std::to_string(kMaxPictureBytes) +
           " allowed";
}

int defaultThreads() {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, kMaxDecodeThreads);
}

}  // namespace

// One picture's decode, shared by its texture and the worker that may run it. Whoever moves
// it from Queued to Running decodes it; the texture takes the result on the main thread.
struct PendingDecode {
    enum class State { Queued, Running, Done, Dropped };
    PendingDecode(std::string checked, int w, int h)
        : png(std::move(checked)), width(w), height(h) {}

    std::string png;  ///< the checked chunks; only the one decoding reads them
    int width, height;
    std::mutex mutex;
    std::condition_variable finished;
    State state = State::Queued;
    Decoded result;

    bool claim() {
        std::lock_guard lock(mutex);
        if (state != State::Queued) return false;
        state = State::Running;
        return true;
    }
    Decoded decode() {
        Decoded d = decodeChecked(png, width, height);
        std::string().swap(png);
        return d;
    }
    bool done() {
        std::lock_guard lock(mutex);
        return state == State::Done;
    }
    // On a worker: the decode, unless the main thread took it or it was dropped.
    void run() {
        if (!claim()) return;
        Decoded d = decode();
        {
            std::lock_guard lock(mutex);
            result = std::move(d);
            state = State::Done;
        }
        finished.notify_all();
    }
    // A queued decode is skipped; one running finishes into nothing.
    void drop() {
        std::lock_guard lock(mutex);
        if (state == State::Queued) state = State::Dropped;
    }
};

// The worker threads, taking queued work first come, first served: decodes, and freeing the
// memory of dropped pictures (giving pages back costs the main thread milliseconds).
class TextureCache::Decoder {
public:
    explicit Decoder(int threads) {
        for (int i = 0; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error& e) {
                // Fewer workers (none: the main thread decodes each picture when it is drawn).
                logError("picture decoding: %d of %d threads started (%s)", i, threads, e.what());
                break;
            }
        }
    }
    ~Decoder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        // Decodes left queued are run where they are needed; the rest is only freeing.
        tasks_.clear();
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    void queue(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    // On the main thread, waiting for `job`: it takes queued work itself meanwhile (the frame
    // needs the rest of the new screen's pictures too), then waits.
    Decoded take(PendingDecode& job) {
        if (job.claim()) return job.decode();
        while (!job.done() && runOne()) {
        }
        std::unique_lock lock(job.mutex);
        job.finished.wait(lock, [&job] { return job.state == PendingDecode::State::Done; });
        return std::move(job.result);
    }

private:
    bool runOne() {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return false;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
                if (stop_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

namespace {

// Without the cache's workers (none started, or the cache gone at exit): decoded here.
Decoded takeAlone(PendingDecode& job) {
    if (job.claim()) return job.decode();
    std::unique_lock lock(job.mutex);
    job.finished.wait(lock, [&job] { return job.state == PendingDecode::State::Done; });
    return std::move(job.result);
}

void giveBackFreedPages() {
#if defined(__GLIBC__)
    // glibc keeps freed pages of its heaps: after each screen the game would hold the
    // high-water mark of every screen before it, in pieces.
    malloc_trim(0);
#endif
}

}  // namespace

// ---- Texture ----

Texture* Texture::createFromPixels(int width, int height, std::vector<uint32_t> rgba,
                                   std::string name) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height)) {
        logError("texture '%s': %d x %d pixels expected, %zu given; using the placeholder",
                 name.c_str(), width, height, rgba.size());
        return TextureCache::get().placeholder();
    }
    auto* texture = new Texture();
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(rgba);
    texture->name_ = std::move(name);
    texture->autorelease();
    return texture;
}

Texture::~Texture() {
    if (pending_) pending_->drop();
    if (rendererHandle && liveCache) liveCache->dropped(this);
}

const std::vector<uint32_t>& Texture::pixels() const {
    if (pending_) {
        settle();
    } else if (released_) {
        remake();
    }
    return pixels_;
}

bool Texture::hasPixels() const {
    return !pending_ && !released_;
}

bool Texture::ready() const {
    if (!pending_) return !released_;
    if (!pending_->done()) return false;
    settle();
    return true;
}

bool Texture::decoding() const {
    return pending_ && !pending_->done();
}

void Texture::releasePixels() {
    if (origin_ == Origin::Given) return;
    if (pending_) pending_->drop();
    pending_.reset();
    std::vector<uint32_t>().swap(pixels_);
    released_ = true;
}

// The worker's result taken in (waiting for it, or decoding it here).
void Texture::settle() const {
    std::shared_ptr<PendingDecode> job = std::move(pending_);
    pending_.reset();
    TextureCache::Decoder* workers = liveCache ? liveCache->decoder_.get() : nullptr;
    Decoded d = workers ? workers->take(*job) : takeAlone(*job);
    adopt(std::move(d.pixels), d.why);
}

// Released pixels made again, as they were first made.
void Texture::remake() const {
    released_ = false;
    switch (origin_) {
        case Origin::Given:
            return;
        case Origin::Checks:
            pixels_ = checks(width_, height_);
            return;
        case Origin::PackFile: {
            Decoded d = decodePackPicture(name_);
            return adopt(std::move(d.pixels), d.why);
        }
        case Origin::Bytes: {
            Decoded d = decodePicture(*bytes_, true);
            return adopt(std::move(d.pixels), d.why);
        }
        case Origin::Generated: {
            const Texture* made = generator_ ? generator_() : nullptr;
            if (made && made != this && !made->placeholder_ && made->width_ == width_ &&
                made->height_ == height_)
                return adopt(made->pixels(), "");
            return adopt({}, "its generator gave no pixels of its size");
        }
    }
}

// Decoded pixels, or the checks at this texture's size with one report when there are none
// (or they are not the size the texture was given when its file was checked).
void Texture::adopt(std::vector<uint32_t> pixels, const std::string& why) const {
    if (!pixels.empty() && pixels.size() == std::size_t(width_) * std::size_t(height_)) {
        pixels_ = std::move(pixels);
        return;
    }
    std::string reason = !why.empty() ? why : "its pixels changed size since it was first read";
    files::reportMissing(name_, reason + std::string(kStandIn));
    pixels_ = checks(width_, height_);
    placeholder_ = true;
    origin_ = Origin::Checks;
}

uint32_t Texture::packPixel(Color4B c) {
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t pixel = 0;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

Color4B Texture::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B{0, 0, 0, 0};
    const std::vector<uint32_t>& all = pixels();
    uint8_t bytes[4];
    std::memcpy(bytes, &all[size_t(y) * size_t(width_) + size_t(x)], sizeof bytes);
    return Color4B{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// ---- TextureCache ----

TextureCache& TextureCache::get() {
    static TextureCache cache;
    liveCache = &cache;
    return cache;
}

TextureCache::TextureCache() : threads_(defaultThreads()) {
#if defined(__GLIBC__)
    // Pixels come and go with every screen. glibc maps a big block of its own and unmaps it
    // when freed, but after the first such free it raises that threshold past it, and from
    // then on pictures land in its heaps (one per decoding thread), whose freed pages it
    // keeps: the game would hold the high-water mark of every screen it has shown.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    // Each thread would get a heap of its own, each keeping its own leftovers (decoders'
    // buffers, the sound thread's): the workers share one besides the main thread's.
    mallopt(M_ARENA_MAX, kHeaps);
#endif
}

TextureCache::~TextureCache() {
    liveCache = nullptr;
}

Texture* TextureCache::add(const std::string& file) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second.get();
    if (threads_ == 0) {
        Decoded d = decodePackPicture(file);
        if (d.pixels.empty()) return refused(file, d.why);
        return keep(file, d.width, d.height, std::move(d.pixels));
    }
    auto before = firstRowsDecoded_.find(file);
    Checked c = checkPackPicture(file, before == firstRowsDecoded_.end()
                                           ? std::nullopt
                                           : std::optional<uint64_t>(before->second));
    if (!c.why.empty()) return refused(file, c.why);
    firstRowsDecoded_[file] = c.print;
    return deferred(file, c.width, c.height, std::move(c.png));
}

Texture* TextureCache::addFromBytes(const std::string& key, std::string_view bytes) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    Decoded d = bytes.size() > kMaxPictureBytes ? failed(tooLarge(bytes.size()))
                                                : decodePicture(bytes, true);
    if (d.pixels.empty()) return refused(key, d.why);
    Texture* texture = keep(key, d.width, d.height, std::move(d.pixels));
    texture->origin_ = Texture::Origin::Bytes;
    texture->bytes_ = std::make_shared<const std::string>(bytes);
    return texture;
}

Texture* TextureCache::refused(const std::string& key, const std::string& why) {
    files::reportMissing(key, why + std::string(kStandIn));
    // Remembered, so a missing file is looked for once, not every frame.
    textures_[key] = placeholder();
    return placeholder();
}

Texture* TextureCache::keep(const std::string& file, int width, int height,
                            std::vector<uint32_t> pixels) {
    auto* texture = new Texture();
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(pixels);
    texture->name_ = file;
    texture->origin_ = Texture::Origin::PackFile;
    textures_[file] = texture;
    texture->release();  // the cache's RefPtr holds it now
    return texture;
}

Texture* TextureCache::deferred(const std::string& file, int width, int height, std::string png) {
    Texture* texture = keep(file, width, height, {});
    texture->pending_ = std::make_shared<PendingDecode>(std::move(png), width, height);
    if (!decoder_) decoder_ = std::make_unique<Decoder>(threads_);
    decoder_->queue([job = texture->pending_] { job->run(); });
    return texture;
}

Texture* TextureCache::placeholder() {
    if (!placeholder_) {
        auto* texture = new Texture();
        texture->width_ = kPlaceholderSize;
        texture->height_ = kPlaceholderSize;
        texture->pixels_ = checks(kPlaceholderSize, kPlaceholderSize);
        texture->name_ = kPlaceholderName;
        texture->placeholder_ = true;
        texture->origin_ = Texture::Origin::Checks;
        placeholder_ = texture;
        texture->release();
    }
    return placeholder_.get();
}

Texture* TextureCache::addGenerated(const std::string& key, const std::function<Texture*()>& make) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    Texture* texture = make();
    if (texture && !texture->isPlaceholder()) {
        texture->generated_ = true;
        texture->origin_ = Texture::Origin::Generated;
        texture->generator_ = make;
    }
    textures_[key] = texture;
    return texture;
}

bool TextureCache::contains(const std::string& file) const {
    auto it = textures_.find(file);
    return it != textures_.end() && !it->second->isPlaceholder();
}

void TextureCache::clear() {
    // Taken out first: observers may look at the cache while textures go.
    auto textures = std::move(textures_);
    textures_.clear();
    RefPtr<Texture> placeholder = std::move(placeholder_);
    firstRowsDecoded_.clear();
    ahead_.clear();
    aheadAdded_ = 0;
    for (auto& [file, texture] : textures) dropped(texture.get());
    if (placeholder) dropped(placeholder.get());
}

void TextureCache::decodeAhead(int key, std::vector<std::string> files) {
    ahead_.clear();
    for (std::string& file : files) ahead_.push_back({std::move(file), nullptr, false});
    aheadAdded_ = 0;
    aheadKey_ = key;
}

void TextureCache::letGoAhead(int key) {
    if (key != aheadKey_) return;
    ahead_.clear();
    aheadAdded_ = 0;
}

const Texture* TextureCache::stepAhead() {
    if (aheadAdded_ < ahead_.size()) {
        Ahead& next = ahead_[aheadAdded_++];
        next.texture = add(next.file);
    }
    for (std::size_t i = 0; i < aheadAdded_; ++i) {
        Ahead& a = ahead_[i];
        if (a.offered || !a.texture->ready()) continue;
        a.offered = true;
        return a.texture.get();
    }
    return nullptr;
}

std::size_t TextureCache::dropUnused() {
    std::vector<RefPtr<Texture>> going;
    for (auto it = textures_.begin(); it != textures_.end();) {
        Texture* t = it->second.get();
        if (t->refCount() == 1 && t != placeholder_.get() && !t->generated_) {
            going.push_back(std::move(it->second));
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    if (going.empty()) return 0;
    // Out of the map before they go: observers may look at the cache.
    std::vector<std::vector<uint32_t>> pixels;
    for (RefPtr<Texture>& t : going) {
        dropped(t.get());
        pixels.push_back(std::move(t->pixels_));
    }
    const std::size_t count = going.size();
    going.clear();
    auto freeAll = [pixels = std::move(pixels)]() mutable {
        pixels.clear();
        giveBackFreedPages();
    };
    if (decoder_)
        decoder_->queue(std::move(freeAll));
    else
        freeAll();
    return count;
}

void TextureCache::setDropObserver(std::function<void(Texture*)> observer) {
    dropObserver_ = std::move(observer);
}

void TextureCache::setDecodeThreads(int threads) {
    threads = std::clamp(threads, 0, kMaxDecodeThreads);
    if (threads == threads_) return;
    threads_ = threads;
    decoder_.reset();  // joins the old workers; what they left queued is decoded on demand
}

void TextureCache::dropped(Texture* texture) {
    if (texture->rendererHandle && dropObserver_) dropObserver_(texture);
}

}  // namespace eng
