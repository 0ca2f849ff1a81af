#pragma once
// The two Feishu message forms and how texts go into them.
#include <string>
#include <string_view>

namespace kestrova {

extern const std::string_view kFeishuTextTemplate;
extern const std::string_view kFeishuPostTemplate;
// Where the link goes in the post template; it occurs nowhere else there.
inline constexpr std::string_view kFeishuLinkMarker = "#链接地址#";

// A text as it may stand inside a JSON string: quotes, backslashes and
// control characters escaped, so any message arrives as sent.
std::string JsonStringContent(std::string_view text);

// Replaces every occurrence of each placeholder in turn, the texts escaped
// for JSON; later placeholders also see what earlier ones put in.
std::string FillTemplate(std::string_view templ, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

std::string FeishuTextMessage(std::string_view text);
// A post: "项目有更新" -> message, then `titleKey` ("股票" or "股票更新通知")
// -> title text, then the link marker -> link.
std::string FeishuPostMessage(std::string_view message, std::string_view titleKey, std::string_view title,
                              std::string_view link);

}  // namespace kestrova
