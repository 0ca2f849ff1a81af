#pragma once
// Every request to the program's own server, built in one place. Addresses
// follow the line chosen in the main window at the moment of building, and
// the API keys are computed then too, so build right before sending.
#include <string>
#include <string_view>
#include <vector>

#include "lines/ServerLines.h"
#include "common/ServiceRequest.h"

namespace kestrova {

// The full ST list: the configured list address (written for line one) with
// the daily key appended, moved to the current line.
ServiceRequest FullListRequest(const ServerLines& lines);
// Prices, increases and fund flows of the listed stocks.
ServiceRequest StWebPriceRequest(const ServerLines& lines);
// The latest ST information of the listed stocks.
ServiceRequest StAnnUpdateRequest(const ServerLines& lines);
// The announcement feed: the periodic pass reads it through RequestObjectFetch,
// the start-up seeding through WinHttpFetch.
ServiceRequest StAnnFeedRequest(const ServerLines& lines);
ServiceRequest StAnnSeedRequest(const ServerLines& lines);

// The AI interpretation of one announcement (`id` stock or announcement id,
// `cz` its art or announcement code). The feed and the list alerts read it
// through WinHttpFetch, the announcements window's preview through InetFetch.
ServiceRequest AnnInterpretationRequest(const ServerLines& lines, std::string_view id, std::string_view cz,
                                        FetchOperation operation);
// The AI interpretation of a stock's event-driven announcement. Always asked
// of line one's display pages, whichever line is chosen.
ServiceRequest EventInterpretationRequest(const ServerLines& lines, std::string_view stockCode);

// The kinds of AI page the embedded browser shows for a stock.
enum class AiPageKind { Progress, Restructuring, Event, Business, Deep };
// The address of that page; the browser loads it, the program never fetches it.
std::string AiInterpretationPageUrl(const ServerLines& lines, std::string_view stockCode, AiPageKind kind);

// The delisting countdowns of the whole market. Always asked of line one,
// where the desktop's own data service answers, whichever line is chosen.
ServiceRequest DelistCountdownRequest(const ServerLines& lines);
// The annual-report season's table of line one's data service, with the day's key.
ServiceRequest AnnualSeasonRequest(const ServerLines& lines);

// Bid/ask and latest price of one stock from the program's public data host,
// which does not change with the line.
ServiceRequest PublicBidAskRequest(const ServerLines& lines, std::string_view stockCode);
// The same for many stocks in one request ("symbols=a,b,…"): the answer is an
// object whose members, keyed by code, are single answers. The host gathers
// the codes of every asker into one request to the quote source.
ServiceRequest PublicQuotesRequest(const ServerLines& lines, const std::vector<std::string>& stockCodes);

}  // namespace kestrova
