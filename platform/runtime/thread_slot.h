// A pointer kept per thread, whose object is deleted when the thread ends.
//
// C++ thread_local objects with destructors register their destruction the first time a thread
// touches them, and that registration needs memory: when memory has run out, the process is
// aborted. A slot is made when the library loads, and touching it never allocates, so a thread
// whose first call comes when memory has run out gets a failure status instead.
#pragma once

#include <pthread.h>

namespace cvplat {

template <class T>
class ThreadSlot {
 public:
  ThreadSlot() : made_(pthread_key_create(&key_, [](void* object) { delete static_cast<T*>(object); }) == 0) {}
  // Runs when the library is unloaded or the process exits, on the thread doing it, whose object
  // no thread-end will delete any more.
  ~ThreadSlot() {
    if (!made_) return;
    delete get();
    pthread_setspecific(key_, nullptr);
    pthread_key_delete(key_);
  }
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  T* get() const { return made_ ? static_cast<T*>(pthread_getspecific(key_)) : nullptr; }
  // Takes object over (it is deleted when the thread ends); false when it could not be kept, and
  // then the caller still owns it.
  bool set(T* object) { return made_ && pthread_setspecific(key_, object) == 0; }

 private:
  pthread_key_t key_{};
  bool made_;
};

}  // namespace cvplat
