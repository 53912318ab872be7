/*
 * Stands between minizip and the real file, which it opens through minizip's own fopen functions,
 * and answers small reads from two 64 KiB windows in memory. openArchive hands out a CachedArchive
 * as the stream; the later callbacks cast that stream back and pass the call on, until
 * closeArchive deletes it. The position minizip sees is position_, a number kept apart from the
 * real file's own position, which is set anew just before the file is read.
 */
#include "install/zip_read_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace tervalis {

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;

struct Window {
    ZPOS64_T start = 0;
    std::size_t size = 0;
    std::uint64_t lastUse = 0;
    std::vector<unsigned char> bytes;

    // The first test keeps the unsigned subtraction from wrapping; a window of size 0 holds
    // nothing.
    bool holds(ZPOS64_T position) const { return position >= start && position - start < size; }
};

class CachedArchive {
  public:
    CachedArchive(const zlib_filefunc64_def& base, voidpf file) : base_(base), file_(file) {
        for (Window& window : windows_) {
            window.bytes.resize(kWindowBytes);
        }
    }
    ~CachedArchive() { base_.zclose_file(base_.opaque, file_); }
    CachedArchive(const CachedArchive&) = delete;
    CachedArchive& operator=(const CachedArchive&) = delete;

    uLong read(unsigned char* out, uLong size) {
        // Most reads are a header field or two inside the window last read from.
        if (last_ != nullptr && last_->holds(position_) &&
            size <= last_->start + last_->size - position_) {
            // lastUse needs no update here: last_ got the newest clock value when it was set.
            std::memcpy(out, last_->bytes.data() + (position_ - last_->start), size);
            position_ += size;
            return size;
        }
        uLong done = 0;
        while (done < size) {
            Window* window = windowAt(position_);
            // Judged by what is still to come, not by the whole request. With 1000 bytes held and
            // 100000 asked for, 1000 are copied and 99000 go straight to the caller's buffer; with
            // 66000 asked for, the remaining 65000 are under 65536 and go through a window.
            if (window == nullptr && size - done >= kWindowBytes) {
                return done + readThrough(out + done, size - done);
            }
            if (window == nullptr) {
                window = refill(position_);
                if (window == nullptr) {
                    return done;
                }
            }
            const auto take = static_cast<uLong>(
                std::min<ZPOS64_T>(size - done, window->start + window->size - position_));
            std::memcpy(out + done, window->bytes.data() + (position_ - window->start), take);
            window->lastUse = ++clock_;
            last_ = window;
            position_ += take;
            done += take;
        }
        return done;
    }

    long seek(ZPOS64_T offset, int origin) {
        if (origin == ZLIB_FILEFUNC_SEEK_SET) {
            position_ = offset;
        } else if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
            position_ += offset;
        } else {
            // Moving the real file here disturbs nothing, as refill and readThrough seek to their
            // own place before they read.
            if (base_.zseek64_file(base_.opaque, file_, 0, ZLIB_FILEFUNC_SEEK_END) != 0) {
                return -1;
            }
            position_ = base_.ztell64_file(base_.opaque, file_) + offset;
        }
        return 0;
    }

    ZPOS64_T tell() const { return position_; }
    int error() const { return failed_ ? 1 : base_.zerror_file(base_.opaque, file_); }

  private:
    Window* windowAt(ZPOS64_T position) {
        for (Window& window : windows_) {
            if (window.holds(position)) {
                return &window;
            }
        }
        return nullptr;
    }

    // Fills the window used longest ago from `position`; nothing at the end of the file.
    Window* refill(ZPOS64_T position) {
        // Both counters start at 0, which picks the first window. Later the window last copied
        // from has the higher lastUse, so it stays and the other is refilled.
        Window& window = windows_[0].lastUse <= windows_[1].lastUse ? windows_[0] : windows_[1];
        // Emptied before the seek, so that a failure leaves no old bytes to be served.
        window.size = 0;
        if (base_.zseek64_file(base_.opaque, file_, position, ZLIB_FILEFUNC_SEEK_SET) != 0) {
            failed_ = true;
            return nullptr;
        }
        window.start = position;
        window.size = base_.zread_file(base_.opaque, file_, window.bytes.data(), kWindowBytes);
        return window.size > 0 ? &window : nullptr;
    }

    // Leaves both windows as they are and moves position_ by what arrived, which may be less than
    // asked near the end of the file.
    uLong readThrough(unsigned char* out, uLong size) {
        if (base_.zseek64_file(base_.opaque, file_, position_, ZLIB_FILEFUNC_SEEK_SET) != 0) {
            failed_ = true;
            return 0;
        }
        const uLong got = base_.zread_file(base_.opaque, file_, out, size);
        position_ += got;
        return got;
    }

    zlib_filefunc64_def base_;
    voidpf file_;
    Window windows_[2];
    Window* last_ = nullptr;
    ZPOS64_T position_ = 0;
    std::uint64_t clock_ = 0;
    // Set by a failed seek and never cleared, since such a failure need not show in the stream's
    // own error state.
    bool failed_ = false;
};

// minizip calls these from C: nothing may be thrown through them.
voidpf ZCALLBACK openArchive(voidpf, const void* name, int mode) {
    zlib_filefunc64_def base{};
    fill_fopen64_filefunc(&base);
    voidpf file = base.zopen64_file(base.opaque, name, mode);
    if (file == nullptr) {
        return nullptr;
    }
    // Allocating the windows may fail. The destructor does not run then, so the file is closed
    // here; after a successful construction the object owns it.
    try {
        return new CachedArchive(base, file);
    } catch (const std::bad_alloc&) {
        base.zclose_file(base.opaque, file);
        return nullptr;
    }
}

uLong ZCALLBACK readArchive(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<CachedArchive*>(stream)->read(static_cast<unsigned char*>(buffer), size);
}

uLong ZCALLBACK writeArchive(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellArchive(voidpf, voidpf stream) {
    return static_cast<CachedArchive*>(stream)->tell();
}

long ZCALLBACK seekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return static_cast<CachedArchive*>(stream)->seek(offset, origin);
}

int ZCALLBACK closeArchive(voidpf, voidpf stream) {
    delete static_cast<CachedArchive*>(stream);
    return 0;
}

int ZCALLBACK archiveError(voidpf, voidpf stream) {
    return static_cast<CachedArchive*>(stream)->error();
}

}  // namespace

zlib_filefunc64_def cachedArchiveReading() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openArchive;
    functions.zread_file = readArchive;
    functions.zwrite_file = writeArchive;
    functions.ztell64_file = tellArchive;
    functions.zseek64_file = seekArchive;
    functions.zclose_file = closeArchive;
    functions.zerror_file = archiveError;
    return functions;
}

}  // namespace tervalis
