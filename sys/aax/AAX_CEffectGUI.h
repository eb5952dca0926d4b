#pragma once
// The common part of an instance's editor: it keeps the data model, the controller and the
// host's view container and turns the host's attach and detach into three hooks a plug-in
// overrides (contents, container, deletion). User-interface thread.

#include "sys/aax/AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    ~AAX_CEffectGUI() override = default;

    // Keeps the objects and creates the view contents.
    AAX_Result Initialize(AAX_IEffectParameters* parameters, AAX_IController* controller) override;
    AAX_Result Uninitialize() override;
    // A container: create the view container; null: delete it.
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean highlighted,
                                       AAX_EHighlightColor colour) override;
    AAX_Result ParameterUpdated(AAX_CParamID identifier) override;
    AAX_Result TimerWakeup() override;

    AAX_IEffectParameters* GetEffectParameters() const { return m_parameters; }
    AAX_IController* GetController() const { return m_controller; }
    AAX_IViewContainer* GetViewContainer() const { return m_container; }

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

private:
    AAX_IEffectParameters* m_parameters = nullptr;
    AAX_IController* m_controller = nullptr;
    AAX_IViewContainer* m_container = nullptr;
};
