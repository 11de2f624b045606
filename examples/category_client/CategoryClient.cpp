// A native client that files its downloads in a category, with the public
// headers and libtessary.so alone. It serves three small files from web
// servers of its own on 127.0.0.1, makes a category "Fruit", downloads the
// three files as P2sp tasks put in that category, creates a view of it
// sorted by name and prints it, finds one task again by its URL, and
// destroys another together with its downloaded file.
//
//   tessary_category_demo
//
// Every kernel object lives on this thread; its results arrive as messages
// that the client pumps through TessaryPeekMessage/TessaryDispatchMessage.

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../native_client/ClientSupport.h"
#include "../native_client/Kernel.h"
#include "../native_client/LocalHttpServer.h"
#include "../native_client/StackComObject.h"
#include "tessary/CategoryViewType.h"
#include "tessary/ICategory.h"
#include "tessary/ICategoryMgr.h"
#include "tessary/ICategoryMgrLoadInitiallyCallback.h"
#include "tessary/ICategoryView.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITaskMgrBatchDestroyTaskCallback.h"
#include "tessary/ITaskMgrBatchFindTaskCallback.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/ITessary.h"
#include "tessary/SortKey.h"
#include "tessary/TaskEvents.h"
#include "tessary/TaskStatus.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary::example;
using namespace QzTessary;

constexpr auto kKernelWait = std::chrono::seconds(30);
constexpr auto kDownloadWait = std::chrono::minutes(5);
// Created in this order, so that the view's sort has work to do.
constexpr std::array<const char*, 3> kFileNames = {"cherry.txt", "apple.txt", "banana.txt"};

class CategoriesLoaded final : public Completion<ICategoryMgrLoadInitiallyCallback, ICategoryMgr> {
 public:
  HRESULT CategoryLoaded(ICategoryMgr*, ULONG, ICategory*) override { return S_OK; }
  HRESULT CategoryViewLoaded(ICategoryMgr*, ULONG, ICategoryView*) override { return S_OK; }
};

// A sort answers twice: at once, and when the view is in its new order
// (a sort by the view's current keys answers S_FALSE once).
class Sorted final : public StackComObject<ICategoryViewSortTaskCallback> {
 public:
  HRESULT Complete(ICategoryView*, HRESULT hr, ULONG) override {
    result = hr;
    done = ++answers == 2 || hr == S_FALSE;
    return S_OK;
  }
  HRESULT result = S_OK;
  int answers = 0;
  bool done = false;
};

// Counts the watched tasks that ended, and how many of them succeeded.
class EndWatch final : public TaskStatusListener<> {
 public:
  HRESULT OnStatusChanged(ITaskBasic* task, LONG) override {
    ULONG status = TS_Unknown;
    task->GetStatus(&status);
    if (status == TS_Succeeded) ++succeeded;
    if (status == TS_Succeeded || status == TS_Failed) ++ended;
    return S_OK;
  }
  size_t ended = 0;
  size_t succeeded = 0;
};

// Keeps the name of the task a find hands over.
class Found final : public Completion<ITaskMgrBatchFindTaskCallback, ITaskMgr> {
 public:
  HRESULT ItemFound(ITaskMgr*, ULONG, ITask* task, const BYTE*, ULONG) override {
    task->GetName(name.Out());
    ++items;
    return S_OK;
  }
  Text name;
  int items = 0;
};

class Destroyed final : public Completion<ITaskMgrBatchDestroyTaskCallback, ITaskMgr> {
 public:
  HRESULT ItemDestroyed(ITaskMgr*, ITaskBasic*, HRESULT code, ULONG) override {
    itemCode = code;
    return S_OK;
  }
  HRESULT itemCode = E_FAIL;
};

// One served file and the task that downloads it.
struct Download {
  std::unique_ptr<LocalHttpServer> server;
  Held<IP2spTask> task;
  Held<ITaskBasic> basic;
};
using Downloads = std::array<Download, kFileNames.size()>;

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

fs::path FileOf(ITask* task) {
  Text folder, name;
  task->GetSavePath(folder.Out());
  task->GetName(name.Out());
  return fs::path(folder.Utf8()) / name.Utf8();
}

int MakeCategory(ITessary* kernel, Held<ICategory>& category) {
  Held<ICategoryMgr> manager;
  HRESULT hr = kernel->GetCategoryMgr(manager.Out());
  if (FAILED(hr)) return Fail("GetCategoryMgr", hr);
  CategoriesLoaded loaded;
  hr = manager->LoadInitiallyAsync(&loaded, 0);
  if (FAILED(hr) || !RunUntil([&] { return loaded.done; }, kKernelWait) || FAILED(loaded.result)) {
    return Fail("the category load", FAILED(hr) ? hr : loaded.result);
  }
  Held<ICategory> root;
  if (FAILED(hr = manager->GetRootCategory(root.Out()))) return Fail("GetRootCategory", hr);
  if (FAILED(hr = root->CreateChild(0, category.Out()))) return Fail("CreateChild", hr);
  if (FAILED(hr = category->SetName(u"Fruit"))) return Fail("SetName", hr);
  ULONG id = 0;
  category->GetId(&id);
  std::printf("category %lu: Fruit\n", static_cast<unsigned long>(id));
  return 0;
}

// Serves each file, creates and commits its task and files it in `category`.
int FileDownloads(ITaskMgr* taskMgr, ICategory* category, const fs::path& folder, Downloads& downloads) {
  const fs::path sources = folder / "served", saved = folder / "Downloads";
  fs::create_directories(sources);
  fs::create_directories(saved);
  Text savePath(saved.string() + "/"), none("");
  std::vector<ITaskBasic*> basics;
  for (size_t i = 0; i < kFileNames.size(); ++i) {
    const char* name = kFileNames[i];
    Download& download = downloads[i];
    if (!WriteText(sources / name, std::string("a file named ") + name + "\n")) return Fail("a served file");
    download.server = std::make_unique<LocalHttpServer>(sources / name);
    if (download.server->Url().empty()) return Fail("a local web server could not listen");
    Text url(download.server->Url());
    HRESULT hr = taskMgr->CreateP2spTask(url.Get(), nullptr, savePath.Get(), none.Get(), none.Get(), 0, 0,
                                         download.task.Out());
    if (FAILED(hr)) return Fail("CreateP2spTask", hr);
    if (FAILED(hr = download.task->Commit())) return Fail("Commit", hr);
    if (FAILED(hr = download.task->GetBasic(download.basic.Out()))) return Fail("GetBasic", hr);
    basics.push_back(download.basic.Get());
  }
  const HRESULT hr = category->InsertTask(basics.data(), static_cast<ULONG>(basics.size()));
  return FAILED(hr) ? Fail("InsertTask", hr) : 0;
}

int RunDownloads(ITaskMgr* taskMgr, Downloads& downloads) {
  EndWatch watch;
  HRESULT hr = taskMgr->AttachListener(static_cast<ITaskBasicEvent*>(&watch));
  if (FAILED(hr)) return Fail("AttachListener", hr);
  std::array<StartCallback, kFileNames.size()> started;
  for (size_t i = 0; i < downloads.size() && SUCCEEDED(hr); ++i) hr = downloads[i].basic->Start(FALSE, &started[i], 0);
  // The start callbacks live here, so the wait covers their answers too.
  auto over = [&] {
    return watch.ended == downloads.size() && std::all_of(started.begin(), started.end(), [](auto& s) { return s.done; });
  };
  const bool ended = SUCCEEDED(hr) && RunUntil(over, kDownloadWait);
  taskMgr->DetachListener(static_cast<ITaskBasicEvent*>(&watch));
  if (FAILED(hr)) return Fail("Start", hr);
  if (!ended) return Fail("the downloads did not end");
  if (watch.succeeded != downloads.size()) return Fail("a download failed");
  std::printf("downloaded %zu files\n", downloads.size());
  return 0;
}

// The view's tasks in its order: index, name, status and size.
void PrintView(ICategoryView* view) {
  ULONG count = 0;
  view->GetTaskCount(&count);
  std::printf("view of Fruit, by name: %lu tasks\n", static_cast<unsigned long>(count));
  for (ULONG index = 0; index < count; ++index) {
    Held<ITaskBasic> basic;
    Held<ITask> task;
    Held<ITaskStatusDetail> detail;
    if (FAILED(view->GetTask(index, basic.Out())) || FAILED(basic->GetTask(task.Out()))) continue;
    ULONG status = TS_Unknown;
    ULONGLONG size = 0;
    Text name;
    basic->GetStatus(&status);
    task->GetName(name.Out());
    if (SUCCEEDED(task->GetStatusDetail(detail.Out()))) detail->GetResourceSize(&size);
    std::printf("  %lu  %-12s  %-12s  %llu bytes\n", static_cast<unsigned long>(index), name.Utf8().c_str(),
                StatusName(status), static_cast<unsigned long long>(size));
  }
}

// Prints the view; 1 unless it holds `expected` tasks.
int PrintViewOf(ICategoryView* view, size_t expected) {
  PrintView(view);
  ULONG count = 0;
  view->GetTaskCount(&count);
  return count == expected ? 0 : Fail("the view does not hold the category's tasks");
}

int CreateView(ICategory* category, Held<ICategoryView>& view) {
  // No tag value: the view holds every task of the category its type accepts.
  const HRESULT hr = category->CreateView(CVT_Normal, kNoViewTag, nullptr, nullptr, view.Out());
  return FAILED(hr) ? Fail("CreateView", hr) : 0;
}

int SortByName(ICategoryView* view) {
  const ULONG byName[] = {SK_Name};
  Sorted sorted;
  const HRESULT hr = view->SortTaskAsync(byName, 1, &sorted, 0);
  if (FAILED(hr) || !RunUntil([&] { return sorted.done; }, kKernelWait) || FAILED(sorted.result)) {
    return Fail("SortTaskAsync", FAILED(hr) ? hr : sorted.result);
  }
  return PrintViewOf(view, kFileNames.size());
}

int FindByUrl(ITaskMgr* taskMgr, const std::string& url) {
  const std::u16string key(url.begin(), url.end());
  const BYTE* keys[] = {reinterpret_cast<const BYTE*>(key.c_str())};
  Found found;
  const HRESULT hr = taskMgr->FindTaskAsync(TFK_Url, keys, 1, TCF_All, &found, 0);
  if (FAILED(hr) || !RunUntil([&] { return found.done; }, kKernelWait) || FAILED(found.result)) {
    return Fail("FindTaskAsync", FAILED(hr) ? hr : found.result);
  }
  if (found.items != 1) return Fail("the find did not hand over the one task of the URL");
  std::printf("found by URL %s: %s\n", url.c_str(), found.name.Utf8().c_str());
  return 0;
}

int DestroyWithFile(ITaskMgr* taskMgr, Download& download) {
  const fs::path file = FileOf(download.task.Get());
  if (!fs::exists(file)) return Fail("the downloaded file is not where the task says");
  ITaskBasic* tasks[] = {download.basic.Get()};
  Destroyed destroyed;
  const HRESULT hr = taskMgr->DestroyTaskAsync(tasks, 1, TFDO_Delete, &destroyed, 0);
  if (FAILED(hr) || !RunUntil([&] { return destroyed.done; }, kKernelWait) || FAILED(destroyed.result)) {
    return Fail("DestroyTaskAsync", FAILED(hr) ? hr : destroyed.result);
  }
  if (destroyed.itemCode != S_OK) return Fail("the task or its file is still there", destroyed.itemCode);
  if (fs::exists(file)) return Fail("the destroyed task's file is still on disk");
  std::printf("destroyed %s and its file\n", file.filename().c_str());
  return 0;
}

int Run(const fs::path& folder) {
  Kernel kernel;
  HRESULT hr = kernel.Start(folder);
  if (FAILED(hr)) return Fail("the kernel did not start", hr);
  auto downloads = std::make_unique<Downloads>();
  int result = 0;
  {
    Held<ICategory> category;
    Held<ICategoryView> view;
    result = MakeCategory(kernel.Tessary(), category);
    if (result == 0) result = FileDownloads(kernel.TaskMgr(), category.Get(), folder, *downloads);
    if (result == 0) result = RunDownloads(kernel.TaskMgr(), *downloads);
    if (result == 0) result = CreateView(category.Get(), view);
    if (result == 0) result = SortByName(view.Get());
    if (result == 0) result = FindByUrl(kernel.TaskMgr(), (*downloads)[1].server->Url());
    if (result == 0) result = DestroyWithFile(kernel.TaskMgr(), (*downloads)[0]);
    if (result == 0) result = PrintViewOf(view.Get(), kFileNames.size() - 1);
  }
  downloads.reset();
  if (!kernel.Stop()) return Fail("the kernel did not stop");
  return result;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/tessary-category-demo-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return Fail("no fresh folder");
  const fs::path folder = folderTemplate;
  std::printf("kernel folder: %s\n", folder.c_str());
  const int result = Run(folder);
  fs::remove_all(folder);
  return result;
}
