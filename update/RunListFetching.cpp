// ThreadForDownLoad, its first steps: a signed run's trust (the root chain
// and the release manifest), then the patch list and the custom lists. On
// the worker thread; the failures each function names end the run through
// Execute().
#include "update/ThreadManager.h"

#include "core/PublishedNames.h"
#include "platform/Log.h"
#include "platform/Utf8Path.h"
#include "update/transfer/DownloadPolicy.h"

namespace arvenhold::update {

void ThreadForDownLoad::establishTrust() {
    if (!run_.trust) return;
    setForTexts(*http, run_.download);
    trusted_ = core::TrustedRelease::establish(*http, *run_.trust);
}

void ThreadForDownLoad::closeRefused(const core::TrustRefused& refused) {
    platform::logFailure(
        {"release manifest check", platform::utf8FromPath(run_.clientDir), run_.patchListUrl, 0, 0, refused.what()});
    closeWith(refused.expired ? &UpdateObserver::updateInformationExpired : &UpdateObserver::failed);
}

// An error status or an over-long answer ends the fetches there and the run
// goes on with what came; any other failure leaves for the general error.
void ThreadForDownLoad::fetchLists() {
    std::string url = run_.patchListUrl + "/" + std::string(core::patchListName);
    setForTexts(*http, run_.download);
    try {
        listF =
            core::splitTextIntoLines(trusted_ ? trusted_->fetchText(*http, url, run_.download.listMaxBytes)
                                              : downloads_.fetchText(*http, "/" + std::string(core::patchListName)));
        patchListFetched_ = true;
        core::TextList* customLists[] = {&ListWithCustom1, &ListWithCustom2, &ListWithCustom3};
        for (std::size_t i = 0; i < run_.customListUrls.size(); ++i) {
            url = run_.customListUrls[i];
            if (!trusted_)
                *customLists[i] = core::splitTextIntoLines(fetchText(url));
            else if (!fetchCustomListOfSignedRun(url, *customLists[i]))
                break;
        }
    } catch (const platform::HttpProtocolError&) {
        showListError(url);
    } catch (const platform::HttpBodyTooLarge&) {
        showListError(url);
    } catch (...) {
        platform::logCurrentException("list fetch", {}, url);
        throw;
    }
}

// A signed run takes nothing from the unsigned custom lists, so their
// failure, whatever it is, must not stop it: it is logged and ends the
// custom list fetches. A cancel still ends the run.
bool ThreadForDownLoad::fetchCustomListOfSignedRun(const std::string& url, core::TextList& list) {
    try {
        list = core::splitTextIntoLines(fetchText(url));
        return true;
    } catch (...) {
        if (Terminated()) throw;
        platform::logCurrentException("custom list fetch", {}, url);
        return false;
    }
}

void ThreadForDownLoad::showListError(const std::string& url) {
    platform::logCurrentException("list fetch", {}, url);
    report(&UpdateObserver::listError);
}

std::string ThreadForDownLoad::fetchText(const std::string& url) {
    setForTexts(*http, run_.download);
    return http->Get(url, run_.download.listMaxBytes);
}

}  // namespace arvenhold::update
