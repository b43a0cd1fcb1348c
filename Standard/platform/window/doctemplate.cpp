#include "doctemplate.h"

#include <algorithm>

#include "../../resources/string_table.h"
#include "winapp.h"

CMultiDocTemplate::CMultiDocTemplate(UINT resource_id, DocumentFactory doc, FrameFactory frame,
                                     ViewFactory view)
    : resource_id_(resource_id), make_doc_(doc), make_frame_(frame), make_view_(view) {
  // "\nName\n...": the field after the first line break.
  CString docstring = LoadStringResource(resource_id);
  int start = docstring.Find('\n');
  if (start >= 0) {
    int end = docstring.Find('\n', start + 1);
    untitled_name_ = end < 0 ? docstring.Mid(start + 1) : docstring.Mid(start + 1, end - start - 1);
  }
}

CMultiDocTemplate::~CMultiDocTemplate() {
  for (CDocument* doc : documents_) doc->m_pDocTemplate = nullptr;
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
  std::erase(documents_, doc);
  if (doc) doc->m_pDocTemplate = nullptr;
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path) {
  CWinApp* app = AfxGetApp();
  auto* main = app ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
  FrameHost* frames = GetFrameHost(main);
  if (path || !frames) return nullptr;

  CDocument* doc = make_doc_();
  doc->m_bAutoDelete = TRUE;
  doc->m_pDocTemplate = this;
  documents_.push_back(doc);

  CMDIChildWnd* child = make_frame_();
  CView* view = make_view_();
  child->SetHost(main->GetHost());
  child->SetParent(main);
  child->SetMenuId(resource_id_);
  child->SetView(view, true);
  view->SetHost(main->GetHost());
  doc->AddView(view);
  if (!frames->CreateMDIChild(main, child, view)) {
    child->DestroyWindow();  // deletes the view, which leaves the document
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }

  CString title;
  title.Format("%s%d", untitled_name_.c_str(), ++untitled_count_);
  doc->SetTitle(title);
  if (!doc->OnNewDocument()) {
    // The document's own close path runs, as when its last window goes.
    child->DestroyWindow();
    doc->OnCloseDocument();
    return nullptr;
  }
  view->OnInitialUpdate();
  main->MDIActivate(child);
  child->OnUpdateFrameTitle();
  return doc;
}

void CMultiDocTemplate::CloseAllDocuments(BOOL) {
  // Each close removes the document from the list.
  while (!documents_.empty()) {
    CDocument* doc = documents_.front();
    doc->OnCloseDocument();
    if (!documents_.empty() && documents_.front() == doc) RemoveDocument(doc);
  }
}
