#include "engine/base/Ref.h"

#include <vector>

namespace eng {
namespace {

std::size_t& live() {
    static std::size_t count = 0;
    return count;
}

std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}

}  // namespace

Ref::Ref() {
    ++live();
}

Ref::~Ref() {
    --live();
}

Ref* Ref::autorelease() {
    ReleasePool::add(this);
    return this;
}

std::size_t Ref::liveCount() {
    return live();
}

void ReleasePool::add(Ref* object) {
    if (object) pool().push_back(object);
}

void ReleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others: those wait for the
    // next drain, so swap the list out before walking it.
    std::vector<Ref*> objects;
    objects.swap(pool());
    for (Ref* object : objects) object->release();
    if (pool().empty()) {
        objects.clear();
        pool().swap(objects);  // keep the capacity for the next frame
    }
}

std::size_t ReleasePool::pending() {
    return pool().size();
}

}  // namespace eng
