#include "files/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace norvanta {

Status ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    // A folder opens for reading on some systems and reports an absurd size.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return Status::Fail("cannot open " + path + ": it is a folder");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Status::Fail("cannot open " + path + ": " + std::strerror(errno));
    try {
        // Sized up front where the file tells its size, so large meshes are
        // not copied while the buffer grows.
        if (std::fseek(file.get(), 0, SEEK_END) == 0) {
            long size = std::ftell(file.get());
            if (size > 0) bytes.reserve(size_t(size));
            std::rewind(file.get());
        }
        char buffer[1 << 16];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
    } catch (const std::bad_alloc&) {
        std::string().swap(bytes);
        return Status::Fail("not enough memory to read " + path);
    }
    if (std::ferror(file.get())) return Status::Fail("cannot read " + path);
    return Status::Ok();
}

FileView::~FileView() { Release(); }

void FileView::Release() {
    if (mapped_) munmap(const_cast<char*>(mapped_), size_);
    mapped_ = nullptr;
    size_ = 0;
    std::string().swap(read_);
}

Status ViewFileBytes(const std::string& path, FileView& view) {
    view.Release();
    struct stat info {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* at = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        close(fd);
        if (at != MAP_FAILED) {
            view.mapped_ = static_cast<const char*>(at);
            view.size_ = size_t(info.st_size);
            return Status::Ok();
        }
    } else if (fd >= 0) {
        close(fd);
    }
    // Folders, empty and special files, and failures take the reading path,
    // which gives the reasons.
    return ReadFileBytes(path, view.read_);
}

}  // namespace norvanta
