#pragma once
// A request as a call site sends it: the request itself together with the
// fetch operation it goes through. The operation is part of the request
// because it decides the default headers and time-outs the peer sees, so a
// builder fixes it once instead of every caller choosing again.
#include "common/WebFetch.h"

namespace kestrova {

enum class FetchOperation { Inet, RequestObject, WinHttp };

struct ServiceRequest {
  FetchOperation operation = FetchOperation::RequestObject;
  FetchRequest request;
  // A success with an empty body is the service's "no data" (the popularity
  // service for a stock it ranks not), not a sign of a host about to ban.
  bool emptyIsAnswer = false;
};

// Sends the request through its operation.
FetchResult Send(const WebFetch& web, const ServiceRequest& request);

// The body of an answer with a 2xx status; empty otherwise. An error page
// (500 with HTML, 404, a proxy's notice) is no answer to the program's
// requests, so callers take their no-answer path instead of reading it.
std::string SuccessBody(const FetchResult& result);

}  // namespace kestrova
