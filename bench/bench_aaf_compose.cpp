// Writing a composition through the AAF library: 10,000 source clips on 24
// picture and sound slots (fillers between them, one master mob per clip),
// built through the interfaces and saved with 512-byte sectors. Run the
// binary under /usr/bin/time -v for the peak memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sdk/aaf/AAF.h"
#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/AAFSmartPointer.h"

namespace {

// The smart pointer takes over the reference that CreateInstance hands out, so callers release
// nothing by hand.
template <class I>
IAAFSmartPointer<I> make(IAAFDictionary* d, const aafUID_t& classId, const IID& iid) {
  IAAFSmartPointer<I> p;
  d->CreateInstance(classId, iid, reinterpret_cast<IUnknown**>(&p));
  return p;
}

// The result holds a reference of its own; used as a temporary argument, it lives until the whole
// call has ended.
template <class I, class From>
IAAFSmartPointer<I> as(From* p, const IID& iid) {
  IAAFSmartPointer<I> out;
  p->QueryInterface(iid, reinterpret_cast<void**>(&out));
  return out;
}

void compose(const std::string& path, int clips, int slots) {
  aafProductIdentification_t id{};
  id.companyName = const_cast<aafCharacter*>(L"Tarnwick");
  id.productName = const_cast<aafCharacter*>(L"Vantrel benchmark");
  id.productVersionString = const_cast<aafCharacter*>(L"0");
  // Widens byte by byte, which suits ASCII paths such as the one the benchmark builds.
  std::wstring wpath(path.begin(), path.end());
  IAAFSmartPointer<IAAFFile> file;
  if (AAFFileOpenNewModifyEx(wpath.c_str(), &kAAFFileKind_Aaf512Binary, 0, &id, &file)) std::abort();
  IAAFSmartPointer<IAAFHeader> header;
  IAAFSmartPointer<IAAFDictionary> d;
  file->GetHeader(&header);
  header->GetDictionary(&d);
  IAAFSmartPointer<IAAFDataDef> picture, sound;
  d->LookupDataDef(kAAFDataDef_Picture, &picture);
  d->LookupDataDef(kAAFDataDef_Sound, &sound);

  auto comp = make<IAAFCompositionMob>(d, kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  comp->Initialize(L"Benchmark");
  auto compMob = as<IAAFMob>(comp.get(), IID_IAAFMob);
  std::vector<IAAFSmartPointer<IAAFSequence>> sequences;
  for (int s = 0; s < slots; ++s) {
    // The first quarter of the slots carries picture: of 24 slots, 0 to 5 are picture and 6 to 23
    // sound.
    IAAFDataDef* kind = s < slots / 4 ? picture.get() : sound.get();
    auto seq = make<IAAFSequence>(d, kAAFClassID_Sequence, IID_IAAFSequence);
    seq->Initialize(kind);
    compMob->AppendNewTimelineSlot(aafRational_t{25, 1}, as<IAAFSegment>(seq.get(), IID_IAAFSegment),
                                   aafSlotID_t(s + 1), nullptr, 0, nullptr);
    // Kept so that the clip loop can go on filling the sequences after their slots exist.
    sequences.push_back(seq);
  }
  for (int c = 0; c < clips; ++c) {
    // Clips go round the slots in turn: 10000 = 416 x 24 + 16, so slots 0 to 15 get 417 clips and
    // slots 16 to 23 get 416.
    int s = c % slots;
    // Must repeat the split used for the sequences, so that each component has the data definition
    // of the sequence it joins.
    IAAFDataDef* kind = s < slots / 4 ? picture.get() : sound.get();
    auto master = make<IAAFMasterMob>(d, kAAFClassID_MasterMob, IID_IAAFMasterMob);
    auto masterMob = as<IAAFMob>(master.get(), IID_IAAFMob);
    masterMob->SetName(L"Clip");
    header->AddMob(masterMob);
    aafMobID_t mobId;
    // The source clip below refers to its master mob by this id, not by pointer.
    masterMob->GetMobID(&mobId);
    auto clip = make<IAAFSourceClip>(d, kAAFClassID_SourceClip, IID_IAAFSourceClip);
    clip->Initialize(kind, 100, aafSourceRef_t{mobId, 1, c});
    sequences[size_t(s)]->AppendComponent(as<IAAFComponent>(clip.get(), IID_IAAFComponent));
    auto filler = make<IAAFFiller>(d, kAAFClassID_Filler, IID_IAAFFiller);
    // Together with the clip's 100 this adds 125 edit units per turn, 5 seconds at 25 per second.
    filler->Initialize(kind, 25);
    sequences[size_t(s)]->AppendComponent(as<IAAFComponent>(filler.get(), IID_IAAFComponent));
  }
  header->AddMob(compMob);
  if (file->Save()) std::abort();
  file->Close();
}

void BM_ComposeTenThousandClips(benchmark::State& state) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/vantrel-bench-aaf-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  std::string path = std::string(dir) + "/compose.aaf";
  for (auto _ : state) {
    compose(path, 10000, 24);
    // Reading the size and removing the file stay out of the measured time.
    state.PauseTiming();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    state.counters["file_bytes"] = double(std::ftell(f));
    std::fclose(f);
    // Frees the path for the next iteration and leaves the folder empty, which rmdir needs.
    std::remove(path.c_str());
    state.ResumeTiming();
  }
  rmdir(dir);
}
// The count is fixed at three, so the library does not pick one from the running time.
BENCHMARK(BM_ComposeTenThousandClips)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
