// The one table from a request's command to its handler. Each entry reads the request's arguments into their
// struct, calls one short handler and writes its result struct as the response body; every request is
// answered, with the handler's body or with a sentence that says what went wrong.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "tools/dap/protocol.h"
#include "tools/dap/protocol_json.h"

namespace zdap {

class RequestTable {
  public:
    // Answers the body of a successful response; throws RequestError (or any exception) for a failure.
    using Handler = std::function<Json(const Json& arguments)>;

    // A handler taking the arguments' struct and giving the body's struct.
    template <class Target, class Body, class Arguments>
    void Add(const std::string& command, Target* target, Body (Target::*method)(const Arguments&)) {
        m_handlers[command] = [target, method](const Json& arguments) {
            Arguments read{};
            from_json(arguments, read);
            return Json((target->*method)(read));
        };
    }

    bool Has(const std::string& command) const { return m_handlers.count(command) != 0; }

    // The response to a request: never throws for anything the handler or the arguments do.
    Response Answer(const Request& request) const;

    // The response to a message that is no request.
    static Response Refuse(const Json& requestSeq, const std::string& command, const std::string& sentence);

  private:
    std::map<std::string, Handler> m_handlers;
};

}  // namespace zdap
