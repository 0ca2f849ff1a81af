#include "announce/FeishuMessages.h"

#include <nlohmann/json.hpp>

#include "common/TextHelpers.h"

namespace kestrova {

const std::string_view kFeishuTextTemplate =
    "{\r\n    \"msg_type\": \"text\",\r\n    \"content\": {\"text\": \"内容\"}\r\n}";

const std::string_view kFeishuPostTemplate =
    "{\r\n    \"msg_type\": \"post\",\r\n    \"content\": {\r\n        \"post\": {\r\n            \"zh_cn\": {\r\n"
    "                \"title\": \"股票更新通知\",\r\n                \"content\": [\r\n                    [{\r\n"
    "                        \"tag\": \"text\",\r\n                        \"text\": \"项目有更新: \"\r\n"
    "                    }, {\r\n                        \"tag\": \"a\",\r\n"
    "                        \"text\": \"点击查看详情\",\r\n"
    "                        \"href\": \"#链接地址#\"\r\n                    }]\r\n                ]\r\n"
    "            }\r\n        }\r\n    }\r\n}";

std::string JsonStringContent(std::string_view text) {
  std::string quoted = nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

std::string FillTemplate(std::string_view templ,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string text(templ);
  for (const auto& [placeholder, value] : values) {
    text = ReplaceAll(std::move(text), placeholder, JsonStringContent(value));
  }
  return text;
}

std::string FeishuTextMessage(std::string_view text) {
  return FillTemplate(kFeishuTextTemplate, {{"内容", text}});
}

std::string FeishuPostMessage(std::string_view message, std::string_view titleKey, std::string_view title,
                              std::string_view link) {
  return FillTemplate(kFeishuPostTemplate, {{"项目有更新", message}, {titleKey, title}, {kFeishuLinkMarker, link}});
}

}  // namespace kestrova
