#pragma once
// The host object handed to a device driver at init: what an editor-side
// driver needs to re-initialise the production (after a device reset, say).
// It points at the player's objects and owns none of them.
class CompositionC;
class DeviceListC;
class ImportListC;

class ProjectC {
 public:
  virtual ~ProjectC() = default;
  void set_composition(CompositionC* composition) { m_pComposition = composition; }
  void set_file_list(ImportListC* files) { m_pFileList = files; }
  void set_device_list(DeviceListC* devices) { m_pDeviceList = devices; }
  // With all three set: initialise every effect, then every imported file,
  // with `reason`, under a time context made from the composition.
  void reinitialize(int reason);

 private:
  CompositionC* m_pComposition = nullptr;
  ImportListC* m_pFileList = nullptr;
  DeviceListC* m_pDeviceList = nullptr;
};

// The initialisation pass after loading (reason 1 at the start of a run):
// effects in layer order, then imported files in list order.
void initialize_production(CompositionC* composition, ImportListC* files, DeviceListC* devices, int reason);
