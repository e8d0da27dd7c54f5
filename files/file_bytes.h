#pragma once
#include <string>
#include <string_view>

#include "model/status.h"

namespace norvanta {

// Reads a whole file into memory.
Status ReadFileBytes(const std::string& path, std::string& bytes);

// A whole file mapped read-only into memory, without copying it; a file
// that cannot be mapped is read instead. The bytes live as long as this.
class FileView {
public:
    FileView() = default;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    std::string_view bytes() const { return mapped_ ? std::string_view(mapped_, size_) : std::string_view(read_); }
    // Gives the memory back early.
    void Release();

private:
    friend Status ViewFileBytes(const std::string& path, FileView& view);
    const char* mapped_ = nullptr;
    size_t size_ = 0;
    std::string read_;
};

Status ViewFileBytes(const std::string& path, FileView& view);

}  // namespace norvanta
