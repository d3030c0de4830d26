/* A driver loader in C: creates a store by its ProgID, reads a store file and prints what the
 * store gives for a logical name: the session, the driver to load and the instrument's address.
 *
 *   resolve STORE-FILE [NAME]        (NAME defaults to DMM1)
 *
 * Every failure prints the store's error record and exits with 1. */
#define COBJMACROS
#include <corvane/corvane.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* UTF-8 to a new BSTR, or null when the text is not UTF-8 or memory runs out. */
static BSTR BstrFromUtf8(const char* text) {
  size_t length = strlen(text);
  /* One unit per input byte is enough: sequences of one to three bytes give one unit, and four
     bytes give two. */
  OLECHAR* wide = malloc((length + 1) * sizeof(OLECHAR));
  size_t count = 0;
  BSTR made = NULL;
  if (!wide) return NULL;
  for (const unsigned char* at = (const unsigned char*)text; *at;) {
    uint32_t code;
    int more;
    /* The lead byte gives the first bits and how many bytes must follow: 0xE2 leaves code 2 and
       more 2. A stray continuation byte such as 0x80 matches no case and ends with a null result. */
    if (*at < 0x80) code = *at, more = 0;
    else if ((*at & 0xE0) == 0xC0) code = *at & 0x1F, more = 1;
    else if ((*at & 0xF0) == 0xE0) code = *at & 0x0F, more = 2;
    else if ((*at & 0xF8) == 0xF0) code = *at & 0x07, more = 3;
    else goto done;
    ++at;
    for (; more > 0; --more, ++at) {
      /* This test also stops a sequence cut short by the end of the text, because the terminating
         zero is not a continuation byte. */
      if ((*at & 0xC0) != 0x80) goto done;
      /* Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. */
      code = (code << 6) | (*at & 0x3F);
    }
    /* Values past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
       0xD83D and 0xDE00. */
    if (code >= 0x10000) {
      code -= 0x10000;
      wide[count++] = (OLECHAR)(0xD800 + (code >> 10));
      wide[count++] = (OLECHAR)(0xDC00 + (code & 0x3FF));
    } else {
      wide[count++] = (OLECHAR)code;
    }
  }
  /* The buffer has no terminator, so the count sets the length. Success falls through to the
     label, so the buffer is freed on both paths. */
  made = SysAllocStringLen(wide, (UINT)count);
done:
  free(wide);
  return made;
}

/* Writes a BSTR as UTF-8; a null BSTR is the empty string. */
static void PrintBstr(FILE* to, BSTR text) {
  UINT length = SysStringLen(text);
  for (UINT i = 0; i < length; ++i) {
    uint32_t code = text[i];
    /* The bound is checked before the next unit is read. The increment below consumes the low
       half, so a pair is written once, as four bytes. */
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (code < 0x80) {
      fputc((int)code, to);
    } else if (code < 0x800) {
      fputc((int)(0xC0 | (code >> 6)), to);
      fputc((int)(0x80 | (code & 0x3F)), to);
    } else if (code < 0x10000) {
      /* For example, 0x20AC is written as E2 82 AC. */
      fputc((int)(0xE0 | (code >> 12)), to);
      fputc((int)(0x80 | ((code >> 6) & 0x3F)), to);
      fputc((int)(0x80 | (code & 0x3F)), to);
    } else {
      fputc((int)(0xF0 | (code >> 18)), to);
      fputc((int)(0x80 | ((code >> 12) & 0x3F)), to);
      fputc((int)(0x80 | ((code >> 6) & 0x3F)), to);
      fputc((int)(0x80 | (code & 0x3F)), to);
    }
  }
}

/* Prints what failed, its status and the thread's error record, and gives the exit status. */
static int Failed(const char* what, HRESULT hr) {
  IErrorInfo* record = NULL;
  fprintf(stderr, "resolve: %s failed (0x%08X)", what, (unsigned)hr);
  /* GetErrorInfo hands over the thread's record and clears it, so the record is released here.
     With no record it returns S_FALSE, which SUCCEEDED would accept, hence the comparison with
     S_OK. */
  if (GetErrorInfo(0, &record) == S_OK && record) {
    BSTR description = NULL;
    if (SUCCEEDED(IErrorInfo_GetDescription(record, &description))) {
      fputs(": ", stderr);
      PrintBstr(stderr, description);
      SysFreeString(description);
    }
    IErrorInfo_Release(record);
  }
  fputc('\n', stderr);
  return 1;
}

/* Only borrows the value; the caller still frees it. A null value leaves nothing after the label. */
static void PrintLine(const char* label, BSTR value) {
  printf("%s: ", label);
  PrintBstr(stdout, value);
  putchar('\n');
}

/* Returns 0, 1 for a failed step or 2 for unusable arguments. Everything acquired here starts null
   and is let go at the single exit; the store stays the caller's. Lines are printed as values
   arrive, so a late failure leaves the earlier ones on stdout. */
static int Resolve(IZelConfigStore* store, const char* file, const char* name) {
  BSTR fileText = BstrFromUtf8(file);
  BSTR nameText = BstrFromUtf8(name);
  IZelDriverSession* session = NULL;
  IZelSoftwareModule* module = NULL;
  IZelHardwareAsset* asset = NULL;
  BSTR value = NULL;
  HRESULT hr;
  int status = 0;

  if (!fileText || !nameText) {
    fprintf(stderr, "resolve: the arguments are not UTF-8 text\n");
    status = 2;
    goto done;
  }
  /* The file is loaded first, since the name is looked up in what the store holds. */
  if (FAILED(hr = IZelConfigStore_Deserialize(store, fileText))) {
    status = Failed("Deserialize", hr);
    goto done;
  }
  if (FAILED(hr = IZelConfigStore_GetDriverSession(store, nameText, &session))) {
    status = Failed("GetDriverSession", hr);
    goto done;
  }
  if (FAILED(hr = IZelDriverSession_get_Name(session, &value))) {
    status = Failed("Name", hr);
    goto done;
  }
  PrintLine("session", value);
  SysFreeString(value);
  /* The same variable takes each string in turn. Clearing it after the free keeps the exit path
     from freeing it twice. */
  value = NULL;

  if (FAILED(hr = IZelDriverSession_get_SoftwareModule(session, &module))) {
    status = Failed("SoftwareModule", hr);
    goto done;
  }
  /* A successful call can still leave no module. There is no failing status to report then, so the
     message is printed directly. */
  if (!module) {
    fprintf(stderr, "resolve: the session names no software module\n");
    status = 1;
    goto done;
  }
  /* ModulePath is the path a 64-bit process loads (the module's ModulePath64). */
  if (FAILED(hr = IZelSoftwareModule_get_ModulePath(module, &value))) {
    status = Failed("ModulePath", hr);
    goto done;
  }
  PrintLine("module path", value);
  SysFreeString(value);
  value = NULL;
  if (FAILED(hr = IZelSoftwareModule_get_ProgID(module, &value))) {
    status = Failed("ProgID", hr);
    goto done;
  }
  PrintLine("ProgID", value);
  SysFreeString(value);
  value = NULL;
  if (FAILED(hr = IZelSoftwareModule_get_Prefix(module, &value))) {
    status = Failed("Prefix", hr);
    goto done;
  }
  PrintLine("prefix", value);
  SysFreeString(value);
  value = NULL;

  if (FAILED(hr = IZelDriverSession_get_HardwareAsset(session, &asset))) {
    status = Failed("HardwareAsset", hr);
    goto done;
  }
  /* Unlike a missing module, a missing asset is no failure: the resource line is printed empty and
     the status stays 0. */
  if (asset) {
    if (FAILED(hr = IZelHardwareAsset_get_IOResourceDescriptor(asset, &value))) {
      status = Failed("IOResourceDescriptor", hr);
      goto done;
    }
    PrintLine("resource", value);
  } else {
    PrintLine("resource", NULL);
  }

done:
  /* SysFreeString accepts null, but the Release macros call through the pointer and so need the
     checks. */
  SysFreeString(value);
  if (asset) IZelHardwareAsset_Release(asset);
  if (module) IZelSoftwareModule_Release(module);
  if (session) IZelDriverSession_Release(session);
  SysFreeString(nameText);
  SysFreeString(fileText);
  return status;
}

int main(int argc, char** argv) {
  static const OLECHAR kStoreProgId[] = u"Corvane.ZelConfigStore";
  CLSID clsid;
  IZelConfigStore* store = NULL;
  HRESULT hr;
  int status;

  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s STORE-FILE [NAME]\n", argv[0]);
    return 2;
  }
  /* A failed initialization must not be balanced by CoUninitialize, so this path returns at once. */
  if (FAILED(hr = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return Failed("CoInitializeEx", hr);
  if (FAILED(hr = CLSIDFromProgID(kStoreProgId, &clsid))) {
    status = Failed("CLSIDFromProgID", hr);
  } else if (FAILED(hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IZelConfigStore,
                                          (void**)&store))) {
    status = Failed("CoCreateInstance", hr);
  } else {
    status = Resolve(store, argv[1], argc > 2 ? argv[2] : "DMM1");
    /* The store must be released before CoUninitialize shuts COM down on this thread. */
    IZelConfigStore_Release(store);
  }
  CoUninitialize();
  return status;
}
