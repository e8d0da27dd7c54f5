#include "files/file_bytes.h"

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

}  // namespace norvanta
