// libxml2 writes errors that reach it without a parser or validator of ours (encoding errors,
// I/O and memory errors, save errors) to the process's stderr by default: a library must never
// do that to its client. While one of these is alive, such errors on this thread go nowhere; each
// operation still reports its own failure through its reason text.
#pragma once

struct _xmlError;

namespace cvplat::xml {

class QuietErrors {
 public:
  QuietErrors();
  ~QuietErrors();
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  using GenericHandler = void (*)(void*, const char*, ...);
  using StructuredHandler = void (*)(void*, _xmlError*);

  void* genericContext_;
  GenericHandler genericHandler_;
  void* structuredContext_;
  StructuredHandler structuredHandler_;
};

}  // namespace cvplat::xml
