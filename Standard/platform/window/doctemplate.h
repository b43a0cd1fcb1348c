// The template that pairs a document class with its child frame and view, and
// opens new documents in the main frame.
#pragma once

#include <vector>

#include "../core/cstring.h"
#include "frame.h"
#include "wnd.h"

class CMultiDocTemplate {
 public:
  using DocumentFactory = CDocument* (*)();
  using FrameFactory = CMDIChildWnd* (*)();
  using ViewFactory = CView* (*)();

  // `resource_id` names the child's menu and the document string, whose second
  // field (after the first "\n") names untitled documents.
  CMultiDocTemplate(UINT resource_id, DocumentFactory doc, FrameFactory frame, ViewFactory view);
  ~CMultiDocTemplate();
  CMultiDocTemplate(const CMultiDocTemplate&) = delete;
  CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

  // Creates a document with its child frame and view in the application's main
  // frame, then runs OnNewDocument; a document that refuses is closed again and
  // NULL returned. Only new documents are made (`path` must be NULL).
  CDocument* OpenDocumentFile(const char* path);
  // Closes every document of this template (the documents are never stored, so
  // nothing asks to save).
  void CloseAllDocuments(BOOL end_session);

  const std::vector<CDocument*>& GetDocuments() const { return documents_; }
  void RemoveDocument(CDocument* doc);

 private:
  UINT resource_id_;
  DocumentFactory make_doc_;
  FrameFactory make_frame_;
  ViewFactory make_view_;
  CString untitled_name_;
  int untitled_count_ = 0;
  std::vector<CDocument*> documents_;
};

// The run-time class stand-in: `RUNTIME_CLASS(CTessmarkDoc)` gives a factory of the type.
template <class T, class Base>
Base* CreateObjectOf() {
  return new T;
}
#define RUNTIME_CLASS_DOC(T) (&CreateObjectOf<T, CDocument>)
#define RUNTIME_CLASS_FRAME(T) (&CreateObjectOf<T, CMDIChildWnd>)
#define RUNTIME_CLASS_VIEW(T) (&CreateObjectOf<T, CView>)
