import { useState } from 'react';
import Check from 'lucide-react/icons/check';
import { OFFERED_LANGUAGES, chooseLanguage, chosenLanguage } from './appInfo';
import { ProfileFrame, cardClass } from './ProfileFrame';

/** "/{nick}/profile/language": the interface language this copy is set to. */
export function LanguagePage() {
  const [chosen, setChosen] = useState(() => chosenLanguage().code);
  const choose = (code: string) => {
    chooseLanguage(code);
    setChosen(code);
  };
  return (
    <ProfileFrame title="Language">
      <div role="radiogroup" aria-label="Language" className={`${cardClass} divide-y divide-line overflow-hidden`}>
        {OFFERED_LANGUAGES.map((language) => (
          <div key={language.code}>
            <button
              type="button"
              role="radio"
              aria-checked={chosen === language.code}
              onClick={() => choose(language.code)}
              className="flex w-full items-center gap-3 px-4 py-3 text-left text-sm hover:bg-surface-muted focus-visible:bg-surface-muted focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus"
            >
              <span className="flex-1">
                <span className="block font-medium">{language.label}</span>
                {language.native !== language.label ? <span className="block text-xs text-fg-muted">{language.native}</span> : null}
              </span>
              {chosen === language.code ? <Check size={18} aria-hidden="true" className="text-accent-fg" /> : null}
            </button>
          </div>
        ))}
      </div>
    </ProfileFrame>
  );
}

export const Component = LanguagePage;
