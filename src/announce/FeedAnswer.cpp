#include "announce/FeedAnswer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "common/JsonPath.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

using Json = nlohmann::json;

// Collects "totle" and the members of each element of "data"; everything
// else is passed over. Depth 1 is inside the root object, 2 inside "data", 3
// inside one of its elements.
class FeedSax {
 public:
  bool null() { return Scalar(std::string()); }
  bool boolean(bool value) { return Scalar(value ? "true" : "false"); }
  bool number_integer(Json::number_integer_t value) { return Scalar(std::to_string(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Scalar(std::to_string(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return Scalar(std::isfinite(value) ? ShortestDecimal(value) : std::string());
  }
  bool string(Json::string_t& value) { return Scalar(std::move(value)); }
  bool binary(Json::binary_t&) { return Scalar(std::string()); }

  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(Json::string_t& key) {
    if (depth_ == 1) {
      rootKey_ = std::move(key);
    } else if (depth_ == 3) {
      memberKey_ = std::move(key);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::string totle;
  bool dataIsArray = false;
  std::vector<Announcement> items;
  bool rootIsObject = false;

 private:
  // A value standing directly at the root, in "data" or in an element.
  void ValueBegins() {
    if (depth_ == 1 && rootKey_ == "data") {
      // A later "data" replaces an earlier one, as in the parsed tree.
      items.clear();
      dataIsArray = false;
    } else if (depth_ == 1 && rootKey_ == "totle") {
      totle.clear();
    } else if (depth_ == 2 && inData_) {
      items.emplace_back();  // an element; it stays empty unless an object
    }
  }

  bool Open(bool object) {
    ValueBegins();
    if (depth_ == 0) {
      rootIsObject = object;
    } else if (depth_ == 1 && rootKey_ == "data" && !object) {
      dataIsArray = true;
      inData_ = true;
    } else if (depth_ == 2 && inData_ && object) {
      inElement_ = true;
    } else if (depth_ == 3 && inElement_) {
      Assign(std::string());  // nested values are no text members
    }
    ++depth_;
    return true;
  }

  bool Close() {
    --depth_;
    if (depth_ == 1) {
      inData_ = false;
    } else if (depth_ == 2) {
      inElement_ = false;
    }
    return true;
  }

  bool Scalar(std::string text) {
    ValueBegins();
    if (depth_ == 1 && rootKey_ == "totle") {
      totle = std::move(text);
    } else if (depth_ == 3 && inElement_) {
      Assign(std::move(text));
    }
    return true;
  }

  void Assign(std::string text) {
    Announcement& a = items.back();
    if (memberKey_ == "stname") {
      a.stname = std::move(text);
    } else if (memberKey_ == "leixing") {
      a.leixing = std::move(text);
    } else if (memberKey_ == "title") {
      a.title = std::move(text);
    } else if (memberKey_ == "sid") {
      a.sid = std::move(text);
    } else if (memberKey_ == "ann_code") {
      a.artCode = std::move(text);
    } else if (memberKey_ == "data_time") {
      a.dataTime = std::move(text);
    }
  }

  std::size_t depth_ = 0;
  std::string rootKey_;
  std::string memberKey_;
  bool inData_ = false;
  bool inElement_ = false;
};

}  // namespace

FeedAnswer ReadFeedAnswer(std::string_view body) {
  FeedAnswer answer;
  if (!JsonNestingWithin(body)) {
    return answer;
  }
  FeedSax sax;
  if (!Json::sax_parse(body.begin(), body.end(), &sax) || !sax.rootIsObject || !sax.dataIsArray) {
    return answer;
  }
  sax.items.resize(static_cast<std::size_t>(ListedCount(sax.totle, sax.items.size())));
  answer.items = std::move(sax.items);
  return answer;
}

}  // namespace kestrova
