#include "announce/FeishuSign.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "common/TextHelpers.h"

namespace kestrova {

std::string FeishuSignature(std::string_view timestamp, std::string_view secret) {
  const std::string key = std::string(timestamp) + "\n" + std::string(secret);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  static const unsigned char kEmpty[1] = {0};
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), kEmpty, 0, digest, &length) == nullptr) {
    return {};
  }
  std::string encoded(4 * ((length + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
  encoded.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  return encoded;
}

std::string SignedFeishuMessage(std::string_view json, std::int64_t unixSeconds, std::string_view secret) {
  std::size_t open = json.find('{');
  if (open == std::string_view::npos) {
    return std::string(json);
  }
  const std::string timestamp = std::to_string(unixSeconds);
  const std::string members =
      "\"timestamp\": \"" + timestamp + "\", \"sign\": \"" + FeishuSignature(timestamp, secret) + "\",";
  std::string signedText(json.substr(0, open + 1));
  signedText += members;
  signedText += json.substr(open + 1);
  return signedText;
}

bool IsSignatureRefusedAnswer(std::string_view body) {
  nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) {
    return false;
  }
  auto code = answer.find("code");
  return code != answer.end() && code->is_number_integer() && code->get<long long>() == kFeishuSignatureRefused;
}

std::filesystem::path FeishuSecretPath(const std::filesystem::path& runDirectory) {
  return runDirectory / "feishu_secret";
}

std::string ReadFeishuSecret(const std::filesystem::path& file, std::string* problem) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(status)) {
    return {};
  }
  using std::filesystem::perms;
  if (!std::filesystem::is_regular_file(status)) {
    if (problem) {
      *problem = "飞书签名密钥文件 " + file.string() + " 不是普通文件，未使用";
    }
    return {};
  }
  if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
    if (problem) {
      *problem = "飞书签名密钥文件 " + file.string() + " 可被其他用户读取，未使用；请改为仅本人可读（chmod 600）";
    }
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return TrimCopy(content.str());
}

bool WriteFeishuSecret(const std::filesystem::path& file, std::string_view secret) {
  std::error_code error;
  const std::string trimmed = TrimCopy(secret);
  if (trimmed.empty()) {
    std::filesystem::remove(file, error);
    return !error;
  }
  // The file is owner-only before the secret is in it, and replaces the old
  // one whole.
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  std::filesystem::remove(temporary, error);
  {
    std::ofstream create(temporary, std::ios::binary | std::ios::trunc);
    if (!create) {
      return false;
    }
  }
  using std::filesystem::perms;
  std::filesystem::permissions(temporary, perms::owner_read | perms::owner_write, std::filesystem::perm_options::replace,
                               error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << trimmed << '\n';
    if (!out.flush()) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, file, error);
  return !error;
}

}  // namespace kestrova
