/*
 * Looks up the handler for a request's command, runs it and turns the outcome, result or
 * exception, into a response that carries the request's own seq and command, so that the editor
 * can match the two.
 */
#include "tools/dap/request_table.h"

#include <new>

#include "tools/dap/request_error.h"

namespace zdap {

Response RequestTable::Refuse(const Json& requestSeq, const std::string& command,
                              const std::string& sentence) {
    Response response;
    response.requestSeq = requestSeq;
    response.command = command;
    response.success = false;
    response.message = sentence;
    return response;
}

Response RequestTable::Answer(const Request& request) const {
    const auto found = m_handlers.find(request.command);
    if (found == m_handlers.end())
        return Refuse(request.seq, request.command,
                      "zjdwp-dap does not know the request \"" + request.command + "\"");
    // The body is filled last: if the handler throws, the half-built response is dropped and
    // Refuse makes a new one.
    try {
        Response response;
        response.requestSeq = request.seq;
        response.command = request.command;
        response.body = found->second(request.arguments);
        return response;
    } catch (const RequestError& error) {
        // RequestError and the JSON errors derive from std::exception, so they come before the
        // general catch. Otherwise a plain sentence would reach the person as "launch failed:
        // ...".
        return Refuse(request.seq, request.command, error.what());
    } catch (const Json::exception& error) {
        return Refuse(
            request.seq, request.command,
            "the arguments of " + request.command + " are not as the protocol has them: " + error.what());
    } catch (const std::bad_alloc&) {
        return Refuse(request.seq, request.command, request.command + " ran out of memory");
    } catch (const std::exception& error) {
        return Refuse(request.seq, request.command, request.command + " failed: " + error.what());
    }
}

}  // namespace zdap
