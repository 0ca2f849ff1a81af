#pragma once
// Prompts for an AI chat assistant built from rows of window 4: one for the
// selected row, chosen by keywords of its title so that restructuring
// documents get questions fitted to them, and two for the checked rows.
#include <string>
#include <string_view>
#include <vector>

#include "newswindow/NewsRow.h"

namespace kestrova {

struct Endpoints;

extern const std::string_view kDigestPromptTemplate;
extern const std::string_view kBatchPromptTemplate;

enum class PromptKind { Digest, Batch };

// The page of a row for the single-row prompt: a news row's own address,
// otherwise the announcement's PDF.
std::string SingleRowLink(const NewsRow& row, const Endpoints& endpoints);
// The page of a checked row: in the news mode the finance-news page of its
// art code, otherwise the PDF.
std::string CheckedRowLink(const NewsRow& row, bool newsMode, const Endpoints& endpoints);

// "复制信息给Ai".
std::string SingleRowPrompt(const NewsRow& row, const Endpoints& endpoints);
// The checked rows, numbered from 1, one per line.
std::string CheckedEventList(const std::vector<NewsRow>& rows, PromptKind kind, bool newsMode,
                             const Endpoints& endpoints);
// "复制多信息给AI" (digest) and "批量复制信息给AI" (batch).
std::string CheckedRowsPrompt(const std::vector<NewsRow>& rows, PromptKind kind, const std::string& selectedName,
                              bool newsMode, const Endpoints& endpoints);

}  // namespace kestrova
