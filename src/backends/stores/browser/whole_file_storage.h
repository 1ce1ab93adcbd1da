#pragma once

#include <string>
#include <string_view>

#include "console/error_numbers.h"
#include "record/record_store.h"

// A storage that takes a score file in one piece: the bytes gather here and
// reach the page at commit, so what the page keeps is replaced whole or not
// at all.

namespace korvela {

class WholeFileStorage : public ScoreStorage {
public:
    void begin(std::string_view name) override {
        if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
        name_ = name;
        bytes_.clear();
        open_ = true;
    }

    void write(std::string_view bytes) override { bytes_ += bytes; }

    void commit() override {
        open_ = false;
        keep(name_, bytes_);
    }

    void abandon() noexcept override {
        open_ = false;
        bytes_.clear();
    }

    bool is_open() const override { return open_; }

protected:
    // The whole file; throws ScoreFileError when it cannot be kept.
    virtual void keep(const std::string& name, const std::string& bytes) = 0;

private:
    std::string name_;
    std::string bytes_;
    bool open_ = false;
};

}  // namespace korvela
