#pragma once
// Intrusive reference counting with one RAII handle, and the end-of-frame release pool.
//
// Lifetime rules the whole code base relies on:
// - An object made by a factory (`T::create(...)`) starts with one reference that the release
//   pool owns: it dies at the end of the frame unless something retained it meanwhile.
// - A parent node holds its children; a running action holds its sub-actions.
// - A raw pointer never owns. Long-lived owners hold a `RefPtr<T>`.
#include <cstddef>
#include <utility>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refs_; }
    /// Drops one reference; deletes the object when none is left.
    void release() {
        if (--refs_ == 0) delete this;
    }
    /// Hands the caller's reference to the release pool (dropped at the end of the frame).
    Ref* autorelease();
    int refCount() const { return refs_; }

    /// Objects alive right now, of every Ref class (leak and soak checks).
    static std::size_t liveCount();

protected:
    Ref();
    virtual ~Ref();

private:
    int refs_ = 1;
};

/// `new T(args)` handed to the release pool, typed. The usual body of a `create` factory.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->autorelease();
    return object;
}

/// Owning handle: retains what it points at, releases it when reset or destroyed.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset(T* p = nullptr) {
        if (p) p->retain();
        T* old = std::exchange(p_, p);
        if (old) old->release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

/// The end-of-frame pool. The director drains it last in every frame.
class ReleasePool {
public:
    static void add(Ref* object);
    /// Releases every object added so far (objects added while draining go to the next drain).
    static void drain();
    static std::size_t pending();
};

}  // namespace eng
