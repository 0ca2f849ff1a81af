#pragma once
// Feishu's signature check for custom bots (签名校验): a bot that has it on
// refuses every post (code 19021) that does not carry the time it was sent
// and a signature made with the bot's secret. The secret is kept in a file of
// its own under the run directory that only its owner may read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Feishu's answer code for a post whose signature it did not accept.
inline constexpr long long kFeishuSignatureRefused = 19021;

// Base64 of HMAC-SHA256 keyed with `timestamp` + "\n" + `secret` over an
// empty message: what Feishu computes and compares.
std::string FeishuSignature(std::string_view timestamp, std::string_view secret);

// The message with "timestamp" (seconds, as text) and "sign" added as the
// first members of its JSON object; the rest of the text stays as it was.
std::string SignedFeishuMessage(std::string_view json, std::int64_t unixSeconds, std::string_view secret);

// True when Feishu's answer carries the signature-refused code.
bool IsSignatureRefusedAnswer(std::string_view body);

// run directory/feishu_secret
std::filesystem::path FeishuSecretPath(const std::filesystem::path& runDirectory);

// The secret, or "" when there is no file. A file that group or others may
// read is not used (`problem` then says why), so a leaked secret is never sent.
std::string ReadFeishuSecret(const std::filesystem::path& file, std::string* problem = nullptr);
// Writes the secret (blanks cut) to a file only its owner may read; an empty
// secret removes the file. False when it could not.
bool WriteFeishuSecret(const std::filesystem::path& file, std::string_view secret);

}  // namespace kestrova
