// SPDX-License-Identifier: Apache-2.0
// Test helpers for the host services: an environment variable set for one
// scope, and the host record itself.
#pragma once

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host.h"

namespace qvtest {

// Sets (or, with nullopt, unsets) a variable and puts the old value back.
class scoped_env {
 public:
  scoped_env(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~scoped_env() { set(old_); }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
    tzset();
  }
  std::string name_;
  std::optional<std::string> old_;
};

inline const qv::services& host() { return *qv::host_services(); }

}  // namespace qvtest
