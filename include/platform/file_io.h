// The file-system calls the store file and the registry make. They all pass through here so that
// a test can make any one of them fail as a disk, a quota or a permission would, and check that
// every step of a save or a read fails cleanly. Each call is retried when a signal interrupts it
// (EINTR); otherwise it behaves as the system call of the same purpose: -1 (or false) with errno
// on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

namespace cvplat::io {

// What a call does, for a test that fails only one kind.
enum class Call { kOpen, kRead, kWrite, kSync, kRename, kMakeFolder, kStat, kLock, kRemove, kSetRights };

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int folder, const char* name, int flags, mode_t mode = 0);
// mkostemp: creates a new file from a pattern ending in six X, which it fills in.
int CreateUnique(char* pattern, int flags);
void Close(int fd);  // never fails: the descriptor is gone whatever close says

ssize_t Read(int fd, void* buffer, std::size_t size);
ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset);
ssize_t ReadLink(const char* path, char* buffer, std::size_t size);
ssize_t Write(int fd, const void* data, std::size_t size);
// Writes every byte, however many calls it takes.
bool WriteAll(int fd, std::string_view data);
int Sync(int fd);

int Stat(const char* path, struct stat* info);
int StatLink(const char* path, struct stat* info);  // the link itself, not what it leads to
int StatOpen(int fd, struct stat* info);
int StatAt(int folder, const char* name, struct stat* info, int flags);
int CanWrite(const char* path);  // with the process's effective identity

int Rename(const char* from, const char* to);
int MakeFolder(const char* path, mode_t mode);
int Remove(const char* path);
int RemoveAt(int folder, const char* name, int flags);
int SetMode(int fd, mode_t mode);
int SetModeOf(const char* path, mode_t mode);
int SetOwner(int fd, uid_t owner, gid_t group);
int Lock(int fd, int operation);  // flock

// The test seam. Asked before every call above; a non-zero answer is the errno the call fails
// with, without reaching the system (EINTR makes the call try again). Null, the default, lets
// every call through.
using FaultPredicate = int (*)(Call call);
void SetFaultPredicate(FaultPredicate predicate);

}  // namespace cvplat::io
