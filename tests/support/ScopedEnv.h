#pragma once
// An environment variable set for a scope and given back its old value (or unset again) at the
// scope's end, so that a folder a test points it at is not used after the test removed it.

#include <cstdlib>
#include <optional>
#include <string>

namespace kx9test {

class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace kx9test
