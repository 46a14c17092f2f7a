#pragma once
// Reading a whole file into an image's file block in the store, and unwrapping a
// wrapped file there.
#include <cstdint>
#include <string>
#include <vector>

class TDicomUnwrapper;
class TImageStore;

constexpr int32_t kStoreFileOk = 0;
constexpr int32_t kStoreFileCannotOpen = -1;
constexpr int32_t kStoreFileCannotSize = -2;
constexpr int32_t kStoreFileNoMemory = -3;
constexpr int32_t kStoreFileNotDicom = -4;

// Reads the file at path into a new file block of the image. size in-out: 0
// takes (and stores) the file's size, else that many bytes are read; a short
// read leaves the rest of the block zero. Only regular files are read. With
// dicomOnly a file whose first bytes are no DICOM data is refused after reading
// them (kStoreFileNotDicom), with no block.
int32_t ReadFileIntoStore(TImageStore& store, int32_t slot, int32_t image, const std::string& path,
                          uint64_t& size, bool dicomOnly = false);

// The first bytes of the regular file at path, at most limit of them, and the file's
// size; false when it cannot be opened or is no regular file.
bool ReadFileHead(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size);

// Whether the first bytes of the regular file at path start DICOM data, the test that
// ReadFileIntoStore makes with dicomOnly.
bool FileStartsDicom(const std::string& path);

// Replaces the wrapper in the image's file block by the file it wraps, unwrapped in
// memory: the block then holds that file alone. A block without a wrapper stays as it
// is. TDicomUnwrapper's results: with a failure the wrapper stays, but for
// UnwrapNoMemory when the new block does not fit (the image then holds no block).
int UnwrapStoreFile(TImageStore& store, int32_t slot, int32_t image, const TDicomUnwrapper& unwrapper);
