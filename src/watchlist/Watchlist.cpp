#include "watchlist/Watchlist.h"

#include "watchlist/WatchFormControls.h"

namespace kestrova {

Watchlist::Watchlist(Services& services, Form& mainForm, const StList& stList, Notifier& notifier,
                     const ServerLines& lines, const ClosingFlag& mainLife)
    : file(services.runDirectory, services.shell),
      records(services, form, list, file, stList),
      polling(services, form, list, records, notifier, lines),
      life(services, mainForm, form, records, polling, mainLife) {
  watchform::AddWatchFormControls(form);
}

void Watchlist::OnRowClicked(WatchList::RowId row) {
  records.RowClicked(row);
  polling.ShowRowTexts(row);
}

}  // namespace kestrova
