// Helpers shared by the fuzz targets.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>

// Swallows std::cout and std::cerr while alive.
class Silence {
  public:
    Silence() : out_(std::cout.rdbuf(&nothing_)), err_(std::cerr.rdbuf(&nothing_)) {}
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    ~Silence() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }

  private:
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
    } nothing_;
    std::streambuf* out_;
    std::streambuf* err_;
};

// A fresh directory under /tmp, removed with everything in it when the
// fuzzer exits normally.
class TempDirectory {
  public:
    explicit TempDirectory(const char* prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
