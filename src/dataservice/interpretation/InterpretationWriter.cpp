#include "dataservice/interpretation/InterpretationWriter.h"


#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/interpretation/AnnouncementText.h"
#include "dataservice/interpretation/Interpretation.h"

namespace kestrova::dataservice {

std::string InterpretationAnswer::DisplayText() const {
  switch (state) {
    case State::Ready:
      return stored.text;
    case State::Pending:
      return kInterpretationPending;
    case State::Failed:
      return kInterpretationError;
    case State::Refused:
      return {};
  }
  return {};
}

InterpretationWriter::InterpretationWriter(const Endpoints& endpoints, const Clock& clock, HostPacer& pacer,
                                           DataStore& store, Logger log)
    : endpoints_(endpoints), clock_(clock), pacer_(pacer), store_(store), log_(std::move(log)) {}

InterpretationWriter::~InterpretationWriter() {
  Stop();
}

void InterpretationWriter::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

void InterpretationWriter::Start() {
  std::lock_guard lock(mutex_);
  if (worker_.joinable()) {
    return;
  }
  chat_ = LoadChatEndpoint(endpoints_, log_);
  stopping_ = false;
  worker_ = std::thread([this] { Work(); });
}

void InterpretationWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
  std::lock_guard lock(mutex_);
  queue_.clear();
  unfinished_.clear();
  idle_.notify_all();
}

std::optional<StoredInterpretation> InterpretationWriter::Stored(const std::string& artCode) const {
  return store_.FindInterpretation(artCode);
}

InterpretationAnswer InterpretationWriter::Request(const std::string& stockCode, const std::string& artCode) {
  InterpretationAnswer answer;
  if (auto stored = store_.FindInterpretation(artCode)) {
    answer.state = InterpretationAnswer::State::Ready;
    answer.stored = std::move(*stored);
    return answer;
  }
  if (!store_.InUniverse(stockCode)) {
    // Work (and a paid model call) only for what the owner watches.
    answer.state = InterpretationAnswer::State::Refused;
    return answer;
  }
  std::lock_guard lock(mutex_);
  if (unfinished_.contains(artCode)) {
    return answer;  // pending
  }
  // The worker may have stored it and left the unfinished set since the
  // look above: without this second look the text is fetched (and a model
  // call paid) twice.
  if (auto stored = store_.FindInterpretation(artCode)) {
    answer.state = InterpretationAnswer::State::Ready;
    answer.stored = std::move(*stored);
    return answer;
  }
  if (auto failed = failedAt_.find(artCode); failed != failedAt_.end()) {
    if (clock_.Now() - failed->second < kRetryAfterFailure) {
      answer.state = InterpretationAnswer::State::Failed;
      return answer;
    }
    failedAt_.erase(failed);
  }
  if (stopping_ || !worker_.joinable()) {
    return answer;
  }
  if (queue_.size() >= kMaxQueued) {
    // The desktop asks again on its next pass; nothing is lost by waiting.
    if (!queueFullSaid_) {
      Log("interpretation queue full (" + std::to_string(kMaxQueued) + "): later requests wait for a place");
      queueFullSaid_ = true;
    }
    return answer;
  }
  queueFullSaid_ = false;
  queue_.push_back(Job{stockCode, artCode});
  unfinished_.insert(artCode);
  wake_.notify_one();
  return answer;
}

bool InterpretationWriter::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return unfinished_.empty(); });
}

bool InterpretationWriter::TakeModelCall() {
  const std::string today = BeijingDay(clock_.Now());
  // The count is the store's: a restart must not start the day's cap again.
  if (store_.TakeModelCall(today, endpoints_.aiDailyCalls)) {
    return true;
  }
  std::lock_guard lock(mutex_);
  if (modelCapSaidDay_ != today) {
    modelCapSaidDay_ = today;
    Log("model calls reached today's cap of " + std::to_string(endpoints_.aiDailyCalls) +
        " ([ai] daily_calls), or their count could not be kept: labelled extracts until tomorrow");
  }
  return false;
}

void InterpretationWriter::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      return;
    }
    Job job = queue_.front();
    queue_.pop_front();
    lock.unlock();
    Write(job);
    lock.lock();
    unfinished_.erase(job.artCode);
    if (unfinished_.empty()) {
      idle_.notify_all();
    }
  }
}

void InterpretationWriter::Write(const Job& job) {
  auto fail = [&](const std::string& why) {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      failedAt_[job.artCode] = clock_.Now();
      Log("interpretation of " + job.artCode + " failed: " + why);
    }
  };
  std::string body = SuccessBody(pacer_.PacedSend(AnnouncementTextRequest(endpoints_, job.artCode)));
  if (body.empty()) {
    return fail("no answer from the announcement text host");
  }
  std::optional<AnnouncementText> text = ReadAnnouncementText(body, job.artCode);
  if (!text) {
    return fail("the announcement text host gave no text for it");
  }
  StoredInterpretation stored;
  stored.artCode = job.artCode;
  // A text that names no stock is no stock's: it is never charged to the
  // code the request came with.
  stored.stockCode = text->stockCode;
  stored.title = text->title;
  stored.noticeDate = text->noticeDate;
  stored.madeAt = FormatDateTime(clock_.Now(), 1, 0, HourMode::TwentyFourHour);
  // The art code may name another company's announcement than the code it
  // came with: the model is paid only for the universe's own.
  if (chat_ && !stored.stockCode.empty() && store_.InUniverse(stored.stockCode) && TakeModelCall()) {
    stored.text = ReadChatSummary(SuccessBody(pacer_.PacedSend(ChatSummaryRequest(*chat_, *text))));
    stored.byModel = !stored.text.empty();
    if (!stored.byModel) {
      // The reader still gets the announcement's own words, labelled as such.
      Log("model summary of " + job.artCode + " failed: the labelled extract is given instead");
    }
  }
  if (!stored.byModel) {
    stored.text = LabelledExtract(*text);
  }
  if (!store_.PutInterpretation(stored)) {
    return fail("store write failed: " + store_.LastError());
  }
}

}  // namespace kestrova::dataservice
