// A request that cannot be carried out: its message is the sentence the error response gives the person.
#pragma once

#include <stdexcept>
#include <string>

namespace zdap {

class RequestError : public std::runtime_error {
  public:
    explicit RequestError(const std::string& sentence) : std::runtime_error(sentence) {}
};

}  // namespace zdap
