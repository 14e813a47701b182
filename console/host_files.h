// The few calls on the host's file system that the DOS file rules (console/files.cpp) are built
// on. Each host has its own implementation; failures come back as run-time error numbers (0 for
// none), mapped from the host's own error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/text.h"

namespace console::host {

// A host file descriptor or handle, as the host's calls take it.
using FileHandle = std::intptr_t;

struct OpenedFile {
  FileHandle handle = 0;
  int error = 0;  // 0 when the file is open
};

enum class Access { reading, readingAndWriting };

// Opens an existing file (never a directory, which is error 75). A missing file is error 53, or
// 76 when a directory of its path is missing.
OpenedFile openHostFile(const std::string& hostPath, Access access, bool directoryMissing);
// Creates a missing file with normal attributes, open for reading and writing.
OpenedFile createHostFile(const std::string& hostPath);
void closeHostFile(FileHandle file);

// Reads up to `size` bytes at the offset, fewer only at the end of the file.
int readHostFile(FileHandle file, char* into, std::size_t size, std::int64_t offset, std::size_t& got);
// Writes every byte at the offset; a short write is error 61.
int writeHostFile(FileHandle file, const char* from, std::size_t size, std::int64_t offset);
int hostFileSize(FileHandle file, std::int64_t& size);
// The file ends at `size` bytes.
int truncateHostFile(FileHandle file, std::int64_t size);

// The line end for appending to a file that holds none yet: the host's own text line end.
Text defaultLineEnd();

}  // namespace console::host
