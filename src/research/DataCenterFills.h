#pragma once
// The two research fills of column 13 (业绩信息), each started by its button
// and run on one worker that walks the stocks of the list through the paced
// East Money queue: "业绩简报" (main indicators of the latest report) and
// "业绩预告" (performance forecasts, then the list re-sorted by the column).
// The button stays disabled while its fill runs, which is also the running
// flag the sorts read. Cells are written by stock code under the list's lock,
// so a sort or refetch meanwhile never puts a text into another stock's row.
#include <string>
#include <vector>

#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/RefreshSchedule.h"
#include "stlist/StList.h"

namespace kestrova {

class DataCenterFills {
 public:
  DataCenterFills(Services& services, Form& mainForm, StList& list, RefreshSchedule& refresh)
      : services_(services), form_(mainForm), list_(list), refresh_(refresh) {}

  // The buttons: start the fill on a worker unless it already runs (its
  // button is disabled). False when nothing was started.
  bool StartMainIndicatorFill();
  bool StartForecastFill();

  // The workers' jobs; the button must already be disabled. Public so tests
  // run them on their own thread.
  void MainIndicatorFill();
  void ForecastFill();

 private:
  bool Start(std::string_view button, const char* name, void (DataCenterFills::*fill)());
  std::vector<std::string> Codes() const;

  Services& services_;
  Form& form_;
  StList& list_;
  RefreshSchedule& refresh_;
};

}  // namespace kestrova
