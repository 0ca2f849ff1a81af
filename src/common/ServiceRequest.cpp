#include "common/ServiceRequest.h"

namespace kestrova {

FetchResult Send(const WebFetch& web, const ServiceRequest& request) {
  switch (request.operation) {
    case FetchOperation::Inet:
      return web.InetFetch(request.request);
    case FetchOperation::RequestObject:
      return web.RequestObjectFetch(request.request);
    case FetchOperation::WinHttp:
      return web.WinHttpFetch(request.request);
  }
  return {};
}

std::string SuccessBody(const FetchResult& result) {
  return result.status >= 200 && result.status < 300 ? result.body : std::string();
}

}  // namespace kestrova
